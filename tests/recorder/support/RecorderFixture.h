// A main window under test: the program's classes registered, a settings store whose save folder
// is a fresh temporary folder, the dialogs answered by the test, and the window closed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include "Framework.h"
#include "Globals.h"
#include "PrefClass.h"
#include "RecTextWin.h"
#include "Speech.h"
#include "Toolbar1.h"

class RecorderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The open main window, built when none is open.
    std::shared_ptr<class RecTextWin> Window();
    FolderItemRef SaveFolder() const;
    // The names of the files in the folder, sorted.
    static std::vector<std::string> FileNames(const FolderItem& folder);
    // Polls until the synthesizer has stopped speaking; false on time-out.
    static bool WaitUntilSilent(NSSpeechSynthesizerMBS& synthesizer,
                                std::chrono::milliseconds limit = std::chrono::seconds(30));

    QTemporaryDir saveDir_;
    std::vector<std::string> messages_;
    int folderDialogs_ = 0;
    FolderItemRef pickedFolder_;  // what the folder dialog answers
};
