/*
 * Drives the recorder window's record-and-save action and checks what it leaves in the save
 * folder. Covered are names taken from the text or the selection, numbering when a name is taken,
 * a folder dialog when the save folder is unusable, and refusal once every numbered name is taken.
 * Record fills the edit field and calls DoRecAndSave. After saving, the window speaks the name, so
 * tests stop that speech before the next recording. A helper test that runs in a child process,
 * switched on by an environment variable, supplies a second speaking application.
 */
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cstdlib>
#include <fstream>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include "RecorderFixture.h"
#include "RecordingName.h"

namespace {

// Only the presence of this variable is checked; without it SpeakHelper skips, so it runs only in
// the child started below.
constexpr const char* kSpeakHelperFlag = "QUORAVELLIAN_SPEAK_HELPER";

struct AiffInfo {
    bool readable = false;
    bool aiff = false;
    int channels = 0;
    sf_count_t frames = 0;
};

// Opens the file only for its header: channels and frames come from SF_INFO, and aiff compares the
// major-format bits.
AiffInfo ReadAiff(const std::filesystem::path& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    // An unopenable file returns the defaults, so readable and aiff are both false.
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
        field.SelStart(selStart);
        field.SelLength(selLength);
        window->DoRecAndSave();
        return window;
    }
    void Touch(const FolderItem& folder, const std::string& name) {
        // Plants a file holding "taken" so the name counts as used and its content can be checked
        // afterwards.
        std::ofstream(folder.NativePath() / name) << "taken";
    }
    void ExpectRecording(const FolderItem& folder, const std::string& name) {
        auto info = ReadAiff(folder.NativePath() / name);
        EXPECT_TRUE(info.readable) << name;
        EXPECT_TRUE(info.aiff) << name;
        EXPECT_EQ(info.channels, 1) << name;
        // More than 1000 frames rules out an empty or truncated recording.
        EXPECT_GT(info.frames, 1000) << name;
    }
};

TEST_F(RecordingTest, RecordsTheNameIntoANumberedFileThenSpeaksIt) {
    auto window = Record("Hello.");
    EXPECT_EQ(FileNames(*SaveFolder()), std::vector<std::string>{"Hello.aif"});
    ExpectRecording(*SaveFolder(), "Hello.aif");
    // After the file is saved, the name is spoken, so the synthesizer must be stopped before
    // recording again.
    EXPECT_TRUE(window->n->isSpeaking());  // the name, aloud
    window->n->stopSpeaking();

    Record("Hello.");
    window->n->stopSpeaking();
    Record("  Hello..");
    window->n->stopSpeaking();
    // "  Hello.." yields the same base name as "Hello.", so the third recording takes the next
    // free number, 002.
    EXPECT_EQ(FileNames(*SaveFolder()), (std::vector<std::string>{"Hello.aif", "Hello001.aif", "Hello002.aif"}));
    ExpectRecording(*SaveFolder(), "Hello002.aif");
}

TEST_F(RecordingTest, NamesFromAwkwardTextsStayInTheFolder) {
    const std::string wide = [] {
        std::string text;
        for (int i = 0; i < 100; ++i) text += "語";
        return text;
    }();
    // The cases are a path that climbs upward, a text with a newline, and 100 copies of a
    // three-byte character (300 bytes); each expected file name is built with RecordingName and
    // number 0.
    for (const std::string& text : {std::string("../../x"), std::string("one\ntwo"), wide}) {
        auto window = Record(text);
        window->n->stopSpeaking();
        const std::string expected = RecordingFileName(RecordingName(text), 0);
        ExpectRecording(*SaveFolder(), expected);
    }
    EXPECT_EQ(FileNames(*SaveFolder()).size(), 3u);
    // The "../" parts must not let the recording escape the save folder.
    EXPECT_FALSE(std::filesystem::exists(SaveFolder()->NativePath() / "../../x.aif"));
}

TEST_F(RecordingTest, SelectionNamesTheRecording) {
    auto window = Record("Hello world", 6, 5);
    window->n->stopSpeaking();
    EXPECT_EQ(FileNames(*SaveFolder()), std::vector<std::string>{"world.aif"});
}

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
    // Both an unset save folder and one naming a nonexistent subfolder must open the folder
    // dialog.
    for (FolderItemRef saveFolder : {FolderItemRef(), missing}) {
        gPref->mSaveFolder = saveFolder;
        folderDialogs_ = 0;
        // A null pickedFolder_ cancels the dialog, so nothing is recorded or spoken and the
        // preference stays unchanged.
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
        // One dialog for the cancelled attempt plus one for each of the two picked recordings: a
        // picked folder serves a single recording and is never stored in gPref.
        EXPECT_EQ(folderDialogs_, 3);
        EXPECT_EQ(FileNames(*pickedFolder_), (std::vector<std::string>{"Picked.aif", "Picked001.aif"}));
        EXPECT_EQ(gPref->mSaveFolder, saveFolder);
    }
    EXPECT_TRUE(FileNames(*original).empty());
}

TEST_F(RecordingTest, AllNamesTakenRecordsNothing) {
    Touch(*SaveFolder(), "Hello.aif");
    // Hello.aif plus Hello001 to Hello101 make 102 taken names; the recorder then records nothing,
    // and the first file still holds "taken".
    for (int i = 1; i <= 101; ++i) Touch(*SaveFolder(), RecordingFileName("Hello", i));
    auto window = Record("Hello");
    EXPECT_FALSE(window->n->isSpeaking());
    EXPECT_EQ(FileNames(*SaveFolder()).size(), 102u);
    std::ifstream first(SaveFolder()->NativePath() / "Hello.aif");
    std::string content;
    first >> content;
    EXPECT_EQ(content, "taken");
}

// Run in a second process by the test below: speaks until it is ended.
TEST(SpeakHelper, SpeaksUntilEnded) {
    if (!std::getenv(kSpeakHelperFlag)) GTEST_SKIP() << "only run as the other speaking process";
    auto synthesizer = std::make_shared<NSSpeechSynthesizerMBS>();
    synthesizer->Constructor();
    std::string text;
    // 200 repetitions keep the child speaking well past the parent's checks.
    for (int i = 0; i < 200; ++i) text += "Another program is speaking now. ";
    synthesizer->startSpeakingString(text);
    while (synthesizer->isSpeaking()) DelayMBS(0.1);
}

TEST_F(RecordingTest, AnotherProcessSpeakingMakesBothButtonsIdle) {
    QProcess other;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kSpeakHelperFlag, "1");
    other.setProcessEnvironment(environment);
    other.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SpeakHelper.*"});
    ASSERT_TRUE(other.waitForStarted());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls for up to 20 seconds, because the child first has to start and load its engine.
    while (!NSSpeechSynthesizerMBS::isAnyApplicationSpeaking() && std::chrono::steady_clock::now() < end)
        DelayMBS(0.05);
    ASSERT_TRUE(NSSpeechSynthesizerMBS::isAnyApplicationSpeaking());

    auto window = Window();
    // While another process speaks, neither speaking nor recording starts, and no folder dialog
    // opens even with the save folder unset.
    window->DoSpeech();
    EXPECT_FALSE(window->n->isSpeaking());
    gPref->mSaveFolder = nullptr;
    window->DoRecAndSave();
    EXPECT_FALSE(window->n->isSpeaking());
    EXPECT_EQ(folderDialogs_, 0);

    // The child is killed because it would otherwise speak its whole text.
    other.kill();
    other.waitForFinished();
}

}  // namespace
