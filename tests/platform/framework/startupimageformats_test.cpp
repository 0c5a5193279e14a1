// The image-format plug-ins that Qt sees while the program starts. Alone in its executable: the
// limit holds only in a process that has read no picture yet.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QImageReader>

#include "StartupImageFormats.h"

namespace {

TEST(StartupImageFormats, OnlyTiffAndTheBuiltInFormatsUntilTheEventLoopRuns) {
    _LimitImageFormatsUntilTheEventLoopRuns();
    const QList<QByteArray> starting = QImageReader::supportedImageFormats();
    EXPECT_TRUE(starting.contains("tiff"));
    EXPECT_TRUE(starting.contains("png"));
    EXPECT_FALSE(starting.contains("jpeg")) << "a plug-in that start-up does not need";
    EXPECT_FALSE(QImage(QUORAVELLIAN_RESOURCES_DIR "/Prefs_General.tiff").isNull());
    EXPECT_FALSE(QImage(QUORAVELLIAN_RESOURCES_DIR "/voice.png").isNull());

    QCoreApplication::processEvents();
    EXPECT_TRUE(QImageReader::supportedImageFormats().contains("jpeg"));
    EXPECT_FALSE(QImage(QUORAVELLIAN_RESOURCES_DIR "/Record1BN.tiff").isNull());
}

}  // namespace
