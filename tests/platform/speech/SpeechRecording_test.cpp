// Speaking into AIFF files with the real engines.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <QTemporaryDir>
#include <fstream>
#include <sstream>

#include "Speech.h"
#include "SpeechTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Fixture for the recording tests: each test gets its own temporary folder, which QTemporaryDir
// removes with its contents when the fixture ends, and a synthesizer that has had Constructor
// called before any test body uses it.
class RecordingTest : public ::testing::Test {
protected:
    // ASSERT_TRUE here ends the test before its body runs when the temporary folder could not be
    // made, so no recording is written anywhere else.
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        synthesizer_.Constructor();
    }
    fs::path Folder() const { return folder_.path().toStdString(); }
    // Wraps a name inside the temporary folder as the FolderItemRef that startSpeakingString takes
    // as its recording target.
    FolderItemRef Item(const std::string& name) const { return std::make_shared<FolderItem>(Folder() / name); }

    QTemporaryDir folder_;
    NSSpeechSynthesizerMBS synthesizer_;
};

// Reads a whole file as text, used to prove that a file the recording must not replace still holds
// its own bytes; a file that cannot be opened gives an empty string.
std::string ContentOf(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

// Runs the recording test once for each voice identifier given in the instantiation below.
class RecordingWithVoice : public RecordingTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RecordingWithVoice, WritesACompleteAiffThatAppearsOnlyWhenDone) {
    ASSERT_TRUE(synthesizer_.setVoice(GetParam()));
    const fs::path target = Folder() / "Hello.aif";
    synthesizer_.startSpeakingString("Hello world. This is a recording.", Item("Hello.aif"));
    EXPECT_TRUE(synthesizer_.isSpeaking());
    // The file is renamed into place a moment before the end is reported, so it may be seen
    // while speaking; it must then already have its final size.
    std::uintmax_t sizeSeenWhileSpeaking = 0;
    // Polls about every millisecond and keeps the last size seen while speaking. For example, if
    // the file shows up at 40000 bytes before isSpeaking turns false, the final file must also be
    // 40000 bytes, so it never appears half written.
    while (synthesizer_.isSpeaking()) {
        std::error_code missing;
        const auto size = fs::file_size(target, missing);
        if (!missing) sizeSeenWhileSpeaking = size;
        DelayMBS(0.001);
    }
    // Zero means the file was never seen while speaking, so there is nothing to compare.
    if (sizeSeenWhileSpeaking > 0) {
        EXPECT_EQ(sizeSeenWhileSpeaking, fs::file_size(target)) << "the file appeared before it was complete";
    }
    // The result must be 16-bit PCM mono AIFF, last between 1 and 6 seconds for this short
    // sentence, and have a peak above 1000 to show it is not silence.
    const AiffContent aiff = ReadAiff(target);
    ASSERT_TRUE(aiff.readable);
    EXPECT_EQ(aiff.majorFormat, SF_FORMAT_AIFF);
    EXPECT_EQ(aiff.subtype, SF_FORMAT_PCM_16);
    EXPECT_EQ(aiff.channels, 1);
    EXPECT_GT(aiff.seconds, 1.0);
    EXPECT_LT(aiff.seconds, 6.0);
    EXPECT_GT(aiff.peak, 1000);
    // The listing must be exactly the one result name, so no temporary file is left beside it.
    EXPECT_EQ(FolderListing(Folder()), "Hello.aif");
}

INSTANTIATE_TEST_SUITE_P(Voices, RecordingWithVoice,
                         ::testing::Values("espeak-ng/gmw/en-US", "flite/rms", "flite/kal"));

TEST_F(RecordingTest, EmptyTextGivesAnEmptyButValidFile) {
    // The target's name is only the extension; empty text must still end with a readable file that
    // holds zero seconds of audio.
    synthesizer_.startSpeakingString("", Item(".aif"));
    WaitWhileSpeaking(synthesizer_, 10);
    const AiffContent aiff = ReadAiff(Folder() / ".aif");
    ASSERT_TRUE(aiff.readable);
    EXPECT_EQ(aiff.seconds, 0);
}

TEST_F(RecordingTest, StoppedOrReleasedRecordingLeavesNoFile) {
    ASSERT_TRUE(synthesizer_.setVoice("flite/rms"));
    // LongText keeps the recording going past the 0.1 second delay, so the stop comes while a
    // recording is under way.
    synthesizer_.startSpeakingString(LongText(), Item("stopped.aif"));
    DelayMBS(0.1);
    ASSERT_TRUE(synthesizer_.isSpeaking());
    synthesizer_.stopSpeaking();
    // Right after stopSpeaking returns, the synthesizer must not be speaking and the folder must
    // be empty: a stopped recording leaves neither a result nor a partial file.
    EXPECT_FALSE(synthesizer_.isSpeaking());
    EXPECT_EQ(FolderListing(Folder()), "");

    auto released = std::make_shared<NSSpeechSynthesizerMBS>();
    released->Constructor();
    released->startSpeakingString(LongText(), Item("released.aif"));
    DelayMBS(0.1);
    ASSERT_TRUE(released->isSpeaking());
    // Dropping the only reference destroys the synthesizer while it records; the folder must still
    // be empty afterwards, as after a stop.
    released.reset();
    EXPECT_EQ(FolderListing(Folder()), "");
}

TEST_F(RecordingTest, NeverReplacesAnExistingFile) {
    const fs::path before = Folder() / "before.aif";
    // The target exists before the recording starts; the recording must end without touching it.
    std::ofstream(before) << "keep";
    synthesizer_.startSpeakingString("Hello.", Item("before.aif"));
    WaitWhileSpeaking(synthesizer_, 10);
    EXPECT_EQ(ContentOf(before), "keep");

    // A file that appears while the recording is made wins too.
    const fs::path during = Folder() / "during.aif";
    // The first 600 characters of LongText are long enough that the test can make the file while
    // the recording is still under way, which the next assertion checks.
    synthesizer_.startSpeakingString(LongText().substr(0, 600), Item("during.aif"));
    ASSERT_TRUE(synthesizer_.isSpeaking());
    std::ofstream(during) << "keep";
    WaitWhileSpeaking(synthesizer_, 30);
    EXPECT_EQ(ContentOf(during), "keep");
    // Exactly these two names are expected, so the recording's result is not saved under some
    // other name either.
    EXPECT_EQ(FolderListing(Folder()), "before.aif|during.aif");
}

TEST_F(RecordingTest, FileThatCannotBeCreatedEndsAtOnce) {
    // One target is in a folder that does not exist; the other has a name of 300 + 4 = 304 bytes,
    // longer than the 255-byte name limit common to Linux file systems.
    const std::vector<fs::path> targets = {"/nonexistent-folder/x.aif", Folder() / (std::string(300, 'a') + ".aif")};
    for (const auto& target : targets) {
        // A target that cannot be created must make startSpeakingString return false and leave the
        // synthesizer not speaking.
        EXPECT_FALSE(synthesizer_.startSpeakingString("Hello.", std::make_shared<FolderItem>(target)));
        EXPECT_FALSE(synthesizer_.isSpeaking()) << target;
    }
    // A null target is refused the same way.
    EXPECT_FALSE(synthesizer_.startSpeakingString("Hello.", nullptr));
    EXPECT_FALSE(synthesizer_.isSpeaking());
    EXPECT_EQ(FolderListing(Folder()), "");
}

TEST_F(RecordingTest, InvalidUtf8AndControlCharactersAreSpokenWithoutHarm) {
    // The text mixes a valid two-byte sequence with bytes that cannot start a sequence, a sequence
    // cut short, an encoded surrogate, control and escape characters, an overlong sequence and an
    // embedded NUL; the NUL is appended as its own std::string because a literal would end there.
    const std::string text = std::string("Caf\xC3\xA9 \xFF\xFE broken \xE2\x82 tail \xED\xA0\x80 \x01\x1B[0m end") +
                             std::string(1, '\0') + "after nul \xC0\xAF.";
    for (const char* voice : {"espeak-ng/gmw/en-US", "flite/rms"}) {
        ASSERT_TRUE(synthesizer_.setVoice(voice));
        // The first five characters of each voice give the distinct names espea.aif and flite.aif.
        const std::string name = std::string(voice).substr(0, 5) + ".aif";
        synthesizer_.startSpeakingString(text, Item(name));
        WaitWhileSpeaking(synthesizer_, 20);
        const AiffContent aiff = ReadAiff(Folder() / name);
        EXPECT_TRUE(aiff.readable) << voice;
        // A peak above 1000 shows speech still came out around the bad bytes.
        EXPECT_GT(aiff.peak, 1000) << voice;
    }
}

}  // namespace
