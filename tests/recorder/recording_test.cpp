/*
 * Tests of recording to files: RecordingTest::Record puts text and a selection into EditField1 and
 * calls DoRecAndSave on the window. The result is checked on disk with libsndfile through ReadAiff
 * and through n: speaking the name aloud afterwards means the recording was saved, silence means
 * it was not. Messages, the fixture's folder dialog counters and gPref->mSaveFolder show how a
 * missing, full, refusing or fully taken save folder is handled. Two tests rerun this test program
 * as a child process with an environment flag, so that a disabled test runs there under conditions
 * that cannot be set up in this process.
 */
#include <gtest/gtest.h>

#include <sndfile.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include "RecorderFixture.h"
#include "RecordingName.h"
#include "RefusingFolders.h"
#include "TestTranslation.h"

namespace fs = std::filesystem;

namespace {

// Set only in the child started by AnotherProcessSpeakingMakesBothButtonsIdle, where it lets
// SpeakHelper run.
constexpr const char* kSpeakHelperFlag = "QUORAVELLIAN_SPEAK_HELPER";

// The defaults describe a file libsndfile could not open.
struct AiffInfo {
    bool readable = false;
    bool aiff = false;
    int channels = 0;
    sf_count_t frames = 0;
};

// sf_open fills info from the header; a file it cannot open yields all defaults.
// SF_FORMAT_TYPEMASK keeps only the container type, so any AIFF sample encoding counts.
AiffInfo ReadAiff(const std::filesystem::path& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return {};
    sf_close(file);
    return {true, (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF, info.channels, info.frames};
}

class RecordingTest : public RecorderTest {
protected:
    // Records the text (or the selected part of it) and returns the window.
    std::shared_ptr<class RecTextWin> Record(const std::string& text, std::int32_t selStart = 0,
                                             std::int32_t selLength = 0) {
        auto window = Window();
        auto& field = Need(window->EditField1());
        field.Text(text);
        // A zero-length selection leaves the whole text to name the recording, as the first test's
        // "Hello.aif" shows.
        field.SelStart(selStart);
        field.SelLength(selLength);
        window->DoRecAndSave();
        return window;
    }
    // The word "taken" makes the file non-empty and lets a test check later that it was not
    // overwritten.
    void Touch(const FolderItem& folder, const std::string& name) {
        std::ofstream(folder.NativePath() / name) << "taken";
    }
    // More than 1000 mono frames, so an empty or header-only AIFF fails.
    void ExpectRecording(const FolderItem& folder, const std::string& name) {
        auto info = ReadAiff(folder.NativePath() / name);
        EXPECT_TRUE(info.readable) << name;
        EXPECT_TRUE(info.aiff) << name;
        EXPECT_EQ(info.channels, 1) << name;
        EXPECT_GT(info.frames, 1000) << name;
    }
};

TEST_F(RecordingTest, RecordsTheNameIntoANumberedFileThenSpeaksIt) {
    // Each Record reuses the window this one returned while it stays open, so window->n also stops
    // the later recordings' speech.
    auto window = Record("Hello.");
    EXPECT_EQ(FileNames(*SaveFolder()), std::vector<std::string>{"Hello.aif"});
    ExpectRecording(*SaveFolder(), "Hello.aif");
    EXPECT_TRUE(window->n->isSpeaking());  // the name, aloud
    window->n->stopSpeaking();

    Record("Hello.");
    window->n->stopSpeaking();
    // "Hello." and "  Hello.." give the same name, so the third recording takes number 002 after
    // Hello.aif and Hello001.aif.
    Record("  Hello..");
    window->n->stopSpeaking();
    EXPECT_EQ(FileNames(*SaveFolder()), (std::vector<std::string>{"Hello.aif", "Hello001.aif", "Hello002.aif"}));
    ExpectRecording(*SaveFolder(), "Hello002.aif");
}

TEST_F(RecordingTest, NamesFromAwkwardTextsStayInTheFolder) {
    const std::string wide = [] {
        std::string text;
        for (int i = 0; i < 100; ++i) text += "語";
        return text;
    }();
    // A path-like text, a text with a newline and 100 wide characters; each expected name comes
    // from RecordingName and RecordingFileName, and all three must land in the save folder itself.
    for (const std::string& text : {std::string("../../x"), std::string("one\ntwo"), wide}) {
        auto window = Record(text);
        window->n->stopSpeaking();
        const std::string expected = RecordingFileName(RecordingName(text), 0);
        ExpectRecording(*SaveFolder(), expected);
    }
    EXPECT_EQ(FileNames(*SaveFolder()).size(), 3u);
    EXPECT_FALSE(std::filesystem::exists(SaveFolder()->NativePath() / "../../x.aif"));
}

TEST_F(RecordingTest, SelectionNamesTheRecording) {
    auto window = Record("Hello world", 6, 5);
    window->n->stopSpeaking();
    EXPECT_EQ(FileNames(*SaveFolder()), std::vector<std::string>{"world.aif"});
}

// The menu command reports itself handled and records like the button.
TEST_F(RecordingTest, MenuCommandRecordsToo) {
    auto window = Window();
    Need(window->EditField1()).Text("Menu");
    EXPECT_EQ(window->_MenuHandler("kFilekRecAndSave")->Invoke({}), Variant(true));
    window->n->stopSpeaking();
    ExpectRecording(*SaveFolder(), "Menu.aif");
}

TEST_F(RecordingTest, MissingSaveFolderAsksForThisRecordingOnly) {
    const auto original = SaveFolder();
    const auto missing = std::make_shared<FolderItem>(original->NativePath() / "gone");
    const auto plainFile = std::make_shared<FolderItem>(original->NativePath() / "plain file");
    Touch(*original, plainFile->Name());
    // No save folder, a missing one and a plain file all make each recording ask for a folder. A
    // cancelled dialog records nothing and stays silent, and a picked folder is used for that one
    // recording only, so the preference is never changed.
    for (FolderItemRef saveFolder : {FolderItemRef(), missing, plainFile}) {
        gPref->mSaveFolder = saveFolder;
        // Counters are reset for each kind of bad folder.
        folderDialogs_ = 0;
        pickedFolder_ = nullptr;
        auto window = Record("Cancelled");
        EXPECT_EQ(folderDialogs_, 1);
        EXPECT_FALSE(window->n->isSpeaking());
        EXPECT_EQ(gPref->mSaveFolder, saveFolder);

        QTemporaryDir picked;
        pickedFolder_ = std::make_shared<FolderItem>(picked.path().toStdString());
        Record("Picked");
        window->n->stopSpeaking();
        Record("Picked");
        window->n->stopSpeaking();
        // One cancelled and two answered dialogs: every recording asks again.
        EXPECT_EQ(folderDialogs_, 3);
        EXPECT_EQ(FileNames(*pickedFolder_), (std::vector<std::string>{"Picked.aif", "Picked001.aif"}));
        EXPECT_EQ(gPref->mSaveFolder, saveFolder);
    }
    EXPECT_EQ(FileNames(*original), std::vector<std::string>{"plain file"});
}

TEST_F(RecordingTest, AllNamesTakenRecordsNothing) {
    Touch(*SaveFolder(), "Hello.aif");
    // Hello.aif plus every number from 1 to 101 are occupied, which covers every name up to the
    // last one the message names.
    for (int i = 1; i <= 101; ++i) Touch(*SaveFolder(), RecordingFileName("Hello", i));
    auto window = Record("Hello");
    EXPECT_FALSE(window->n->isSpeaking());
    EXPECT_EQ(messages_, std::vector<std::string>{"Could not save 'Hello' in " + SaveFolder()->UnixpathMBS() +
                                                  ": 'Hello.aif' and every numbered name up to 'Hello101.aif' "
                                                  "are taken."});
    // 102 files: nothing was added, and the first file still holds "taken".
    EXPECT_EQ(FileNames(*SaveFolder()).size(), 102u);
    std::ifstream first(SaveFolder()->NativePath() / "Hello.aif");
    std::string content;
    first >> content;
    EXPECT_EQ(content, "taken");
}

// The translation puts the file before the folder; a name that holds a placeholder stays as it is.
TEST_F(RecordingTest, AllNamesTakenIsToldInTheUsersLanguage) {
    // An empty Error means the German translation loaded.
    TestTranslation german(QUORAVELLIAN_TEST_DATA "/quoravellian_de.ts", "de");
    ASSERT_EQ(german.Error(), "");
    // %1 and %2 in the name check that the message's own placeholders are not filled inside the
    // name.
    const std::string name = "50%1 %2";
    Touch(*SaveFolder(), RecordingFileName(name, 0));
    for (int i = 1; i <= kLastRecordingNumber; ++i) Touch(*SaveFolder(), RecordingFileName(name, i));
    Record(name);
    EXPECT_EQ(messages_, std::vector<std::string>{"'50%1 %2.aif' bis '50%1 %2101.aif' sind alle vergeben: '50%1 %2' "
                                                  "lässt sich in " + SaveFolder()->UnixpathMBS() + " nicht sichern."});
}

TEST_F(RecordingTest, WhateverStandsAtANameIsLeftAndTheNextNumberTaken) {
    const fs::path folder = SaveFolder()->NativePath();
    // A symlink to a missing target and a directory occupy the first two names; neither may be
    // replaced or followed, and the recording goes to number 002.
    fs::create_symlink("/nowhere", folder / "Meeting notes.aif");
    fs::create_directory(folder / "Meeting notes001.aif");
    auto window = Record("Meeting notes");
    EXPECT_TRUE(window->n->isSpeaking());  // the name, aloud: the recording was saved
    window->n->stopSpeaking();
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(fs::read_symlink(folder / "Meeting notes.aif"), "/nowhere");
    ExpectRecording(*SaveFolder(), "Meeting notes002.aif");
}

// The ways a save folder can refuse a recording.
enum class Refusal { DiskFull, ReadOnlyDisk, NoWritePermission, NoSearchPermission, PathTooLong };

// reason is the clause the message must give after the folder.
struct RefusalCase {
    const char* label;
    Refusal refusal;
    std::string reason;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.label; }

// The save folder lies in the home folder, so that messages show it as "~/...".
class UnsavedRecordingTest : public RecordingTest, public ::testing::WithParamInterface<RefusalCase> {
protected:
    void SetUp() override {
        RecordingTest::SetUp();
        // HOME is saved and then pointed at saveDir_, so the save folder lies below it.
        if (const char* home = std::getenv("HOME")) savedHome_ = home;
        ::setenv("HOME", saveDir_.path().toStdString().c_str(), 1);
    }
    void TearDown() override {
        // checks_ is released first and the folder gets mode 0755 back before the mount is dropped
        // and HOME restored.
        checks_.reset();
        if (folder_) ::chmod(folder_->NativePath().c_str(), 0755);
        mount_.reset();
        if (savedHome_) ::setenv("HOME", savedHome_->c_str(), 1);
        RecordingTest::TearDown();
    }

    // A folder in the home folder that refuses a recording this way; nil when this machine
    // cannot make one (the test then skips).
    FolderItemRef RefusingFolder(Refusal refusal) {
        fs::path path = saveDir_.path().toStdString() + "/Recordings";
        if (refusal == Refusal::PathTooLong) {
            // Within the system's limit of 4095 bytes for a path, but not with a file name added.
            while (path.native().size() < 4080)
                path /= std::string(std::min<std::size_t>(200, 4084 - path.native().size()), 'd');
        }
        fs::create_directories(path);
        folder_ = std::make_shared<FolderItem>(path);
        switch (refusal) {
        case Refusal::DiskFull:
        case Refusal::ReadOnlyDisk:
            // Both disk cases mount a 16k tmpfs over the folder, read-only for ReadOnlyDisk; if
            // the mount fails, nullptr makes the test skip.
            mount_.emplace(path, "size=16k", refusal == Refusal::ReadOnlyDisk);
            if (!mount_->Mounted()) return nullptr;
            break;
        case Refusal::NoWritePermission:
        case Refusal::NoSearchPermission:
            ::chmod(path.c_str(), refusal == Refusal::NoWritePermission ? 0555 : 0666);
            checks_.emplace();
            break;
        case Refusal::PathTooLong:
            break;
        }
        return folder_;
    }

    std::optional<std::string> savedHome_;
    FolderItemRef folder_;
    std::optional<TmpfsMount> mount_;
    std::optional<PermissionChecksApply> checks_;
};

TEST_P(UnsavedRecordingTest, IsToldAndNotSpokenAsIfSaved) {
    const RefusalCase& c = GetParam();
    gPref->mSaveFolder = RefusingFolder(c.refusal);
    // Only the tmpfs cases can return nullptr.
    if (!gPref->mSaveFolder) GTEST_SKIP() << "this machine does not let a test mount a tmpfs";
    auto window = Record("Meeting notes");
    EXPECT_FALSE(window->n->isSpeaking());
    // The home prefix is replaced by "~": with saveDir_ at /tmp/h and the folder at
    // /tmp/h/Recordings this gives "~/Recordings".
    const std::string shownFolder = "~" + gPref->mSaveFolder->UnixpathMBS().substr(saveDir_.path().size());
    EXPECT_EQ(messages_, std::vector<std::string>{"Could not save 'Meeting notes.aif' in " + shownFolder + ": " +
                                                  c.reason + "."});
    checks_.reset();
    EXPECT_TRUE(FileNames(*gPref->mSaveFolder).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, UnsavedRecordingTest,
    ::testing::Values(RefusalCase{"DiskFull", Refusal::DiskFull, "the disk is full"},
                      RefusalCase{"ReadOnlyDisk", Refusal::ReadOnlyDisk, "the disk is read-only"},
                      RefusalCase{"NoWritePermission", Refusal::NoWritePermission, "permission denied"},
                      RefusalCase{"NoSearchPermission", Refusal::NoSearchPermission, "permission denied"},
                      RefusalCase{"PathTooLong", Refusal::PathTooLong,
                                  "the file name or folder path is too long"}),
    [](const auto& info) { return std::string(info.param.label); });

// Set only in the child process of WithFliteUnusableTheStartIsToldOnceAndEspeakSpeaks.
constexpr const char* kFliteUnusableFlag = "QUORAVELLIAN_FLITE_UNUSABLE";

// Run in a second process by the test below, with flite's library unusable.
TEST_F(RecordingTest, DISABLED_WithoutFliteTheStartIsToldAndEspeakSpeaks) {
    if (!std::getenv(kFliteUnusableFlag)) GTEST_SKIP() << "only run as the process without flite";
    auto window = Record("Hello.");
    // The start-up voice fails once, the voice falls back to espeak-ng, and recording and speaking
    // still work.
    EXPECT_EQ(messages_, std::vector<std::string>{"Failed to set voice."});
    EXPECT_TRUE(window->n->voice().starts_with("espeak-ng/")) << window->n->voice();
    ExpectRecording(*SaveFolder(), "Hello.aif");
    EXPECT_TRUE(window->n->isSpeaking());  // the name, aloud
    window->n->stopSpeaking();
}

// A stand-in libflite.so.1 that lacks every function comes first on the library path, as flite's
// library does on a machine without flite's runtime.
TEST_F(RecordingTest, WithFliteUnusableTheStartIsToldOnceAndEspeakSpeaks) {
    QTemporaryDir libraries;
    QProcess compiler;
    compiler.setProcessChannelMode(QProcess::MergedChannels);
    // /dev/null compiled as C++ gives a shared library with flite's soname and no functions; the
    // wait allows 60 s.
    compiler.start("c++", {"-shared", "-fPIC", "-x", "c++", "/dev/null", "-Wl,-soname,libflite.so.1", "-o",
                           libraries.filePath("libflite.so.1")});
    ASSERT_TRUE(compiler.waitForFinished(60000) && compiler.exitCode() == 0) << compiler.readAll().toStdString();

    QProcess child;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kFliteUnusableFlag, "1");
    // The loader searches this folder first, so the empty library takes flite's place in the
    // child.
    environment.insert("LD_LIBRARY_PATH", libraries.path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The filter selects only the disabled test, and --gtest_also_run_disabled_tests lets it run.
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=RecordingTest.DISABLED_WithoutFlite*"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const std::string output = child.readAll().toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output;
    // A skip would also exit with 0, but gtest then reports 0 tests passed, so this line proves
    // the test actually ran.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

// Run in a second process by the test below: speaks until it is ended.
TEST(SpeakHelper, DISABLED_SpeaksUntilEnded) {
    if (!std::getenv(kSpeakHelperFlag)) GTEST_SKIP() << "only run as the other speaking process";
    auto synthesizer = std::make_shared<NSSpeechSynthesizerMBS>();
    synthesizer->Constructor();
    std::string text;
    // 200 repetitions keep the helper speaking far longer than the test needs.
    for (int i = 0; i < 200; ++i) text += "Another program is speaking now. ";
    synthesizer->startSpeakingString(text);
    while (synthesizer->isSpeaking()) DelayMBS(0.1);
}

TEST_F(RecordingTest, AnotherProcessSpeakingMakesBothButtonsIdle) {
    QProcess other;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kSpeakHelperFlag, "1");
    other.setProcessEnvironment(environment);
    other.start(QCoreApplication::applicationFilePath(), {"--gtest_also_run_disabled_tests", "--gtest_filter=SpeakHelper.*"});
    ASSERT_TRUE(other.waitForStarted());
    // Waits up to 20 s for the helper's speech to be detected.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!NSSpeechSynthesizerMBS::isAnyApplicationSpeaking() && std::chrono::steady_clock::now() < end)
        DelayMBS(0.05);
    ASSERT_TRUE(NSSpeechSynthesizerMBS::isAnyApplicationSpeaking());

    auto window = Window();
    // With another program speaking, neither speech nor recording starts, and recording opens no
    // folder dialog even though there is no save folder.
    window->DoSpeech();
    EXPECT_FALSE(window->n->isSpeaking());
    gPref->mSaveFolder = nullptr;
    window->DoRecAndSave();
    EXPECT_FALSE(window->n->isSpeaking());
    EXPECT_EQ(folderDialogs_, 0);

    // The helper would otherwise keep speaking after the test ends.
    other.kill();
    other.waitForFinished();
}

}  // namespace
