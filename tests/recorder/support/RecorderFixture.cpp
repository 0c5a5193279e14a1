/*
 * Implements the fixture: the program's classes and one application object are registered once per
 * suite; each test gets a new settings store whose save folder is a fresh temporary folder, and
 * hooks that record message-box text and answer folder dialogs. TearDown closes the window and
 * removes the hooks and the store.
 */
#include "RecorderFixture.h"

#include <algorithm>
#include <thread>

#include "MenuBar1.h"

void RecorderTest::SetUpTestSuite() {
    _RegisterFrameworkClasses();
    _RuntimeInitExternalClasses();
    _RegisterMenuBar1();
    _RegisterPrefClass();
    _RegisterRecTextWin();
    _RegisterToolbar1();
    // The application object is kept across suites and registered only when none exists.
    if (!_GetAppObject()) _RuntimeRegisterAppObject(std::make_shared<Application>());
}

void RecorderTest::SetUp() {
    ASSERT_TRUE(saveDir_.isValid());
    gPref = std::make_shared<PrefClass>();
    gPref->mSaveFolder = std::make_shared<FolderItem>(saveDir_.path().toStdString());
    _SetMsgBoxHookForTesting([this](std::string_view text) { messages_.emplace_back(text); });
    // Each dialog is counted and answered with pickedFolder_, empty unless the test set it.
    _SetSelectFolderHookForTesting([this] {
        ++folderDialogs_;
        return pickedFolder_;
    });
}

void RecorderTest::TearDown() {
    // Closing the window makes the next test's Window build a new one.
    if (auto open = _GetImplicitWindow(RecTextWin::kClassName)) open->Close();
    _SetVoiceCatalogForTesting(nullptr);
    _SetMsgBoxHookForTesting(nullptr);
    _SetSelectFolderHookForTesting(nullptr);
    gPref = nullptr;
}

std::shared_ptr<class RecTextWin> RecorderTest::Window() { return ::RecTextWin(); }

FolderItemRef RecorderTest::SaveFolder() const { return gPref->mSaveFolder; }

std::vector<std::string> RecorderTest::FileNames(const FolderItem& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.NativePath()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Polls every 20 ms; silence found just at the limit still returns true.
bool RecorderTest::WaitUntilSilent(NSSpeechSynthesizerMBS& synthesizer, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (synthesizer.isSpeaking()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
