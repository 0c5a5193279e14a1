// Test entry: the program's own identity, so that the tests see the names it leaves on disk; a
// QApplication for the widgets under test (offscreen); then GoogleTest.
#include <gtest/gtest.h>

#include <QApplication>

#include "Runtime.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    RuntimeInit({"Quoravellian", "quoravellian", "File開く"});
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
