// Speaking into AIFF files with the real engines.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/file.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "Speech.h"
#include "SpeechTestSupport.h"
#include "SpeechWorker.h"
#include "Voices.h"

namespace fs = std::filesystem;

namespace {

// Gives each test its own temporary folder, removed with the fixture, so folder listings start
// empty, plus a synthesizer constructed before any test uses it.
class RecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // If the temporary folder could not be made, the test stops before any recording starts.
        ASSERT_TRUE(folder_.isValid());
        synthesizer_.Constructor();
    }
    fs::path Folder() const { return folder_.path().toStdString(); }
    // Names a file in the test folder as a recording target; nothing is created on disk.
    FolderItemRef Item(const std::string& name) const { return std::make_shared<FolderItem>(Folder() / name); }

    QTemporaryDir folder_;
    NSSpeechSynthesizerMBS synthesizer_;
};

// Reads the whole file as text, to check that a file planted before or during a recording keeps
// what the test wrote.
std::string ContentOf(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

// Runs the same test once for each voice string given to INSTANTIATE_TEST_SUITE_P.
class RecordingWithVoice : public RecordingTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RecordingWithVoice, WritesACompleteAiffThatAppearsOnlyWhenDone) {
    ASSERT_TRUE(synthesizer_.setVoice(GetParam()));
    const fs::path target = Folder() / "Hello.aif";
    synthesizer_.startSpeakingString("Hello world. This is a recording.", Item("Hello.aif"));
    EXPECT_TRUE(synthesizer_.isSpeaking());
    // The file is renamed into place a moment before the end is reported, so it may be seen
    // while speaking; it must then already have its final size.
    std::uintmax_t sizeSeenWhileSpeaking = 0;
    // Polls every millisecond; a missing file sets the error code instead of throwing, so only
    // sizes actually seen are kept and the last one wins.
    while (synthesizer_.isSpeaking()) {
        std::error_code missing;
        const auto size = fs::file_size(target, missing);
        if (!missing) sizeSeenWhileSpeaking = size;
        DelayMBS(0.001);
    }
    // Zero means the file was never seen while speaking, which is allowed; a size that was seen
    // must equal the final one.
    if (sizeSeenWhileSpeaking > 0) {
        EXPECT_EQ(sizeSeenWhileSpeaking, fs::file_size(target)) << "the file appeared before it was complete";
    }
    const AiffContent aiff = ReadAiff(target);
    ASSERT_TRUE(aiff.readable);
    EXPECT_EQ(aiff.majorFormat, SF_FORMAT_AIFF);
    EXPECT_EQ(aiff.subtype, SF_FORMAT_PCM_16);
    EXPECT_EQ(aiff.channels, 1);
    // One to six seconds frames this short sentence at a normal rate, and a peak above 1000 shows
    // the samples are not silence.
    EXPECT_GT(aiff.seconds, 1.0);
    EXPECT_LT(aiff.seconds, 6.0);
    EXPECT_GT(aiff.peak, 1000);
    // Only the target is listed, so no temporary file remains beside it.
    EXPECT_EQ(FolderListing(Folder()), "Hello.aif");
    EXPECT_FALSE(synthesizer_.recordingError());
}

INSTANTIATE_TEST_SUITE_P(Voices, RecordingWithVoice,
                         ::testing::Values("espeak-ng/gmw/en-US", "flite/rms", "flite/kal"));

// The name ".aif" is used as given; a file with zero frames reads as zero seconds.
TEST_F(RecordingTest, EmptyTextGivesAnEmptyButValidFile) {
    synthesizer_.startSpeakingString("", Item(".aif"));
    WaitWhileSpeaking(synthesizer_, 10);
    const AiffContent aiff = ReadAiff(Folder() / ".aif");
    ASSERT_TRUE(aiff.readable);
    EXPECT_EQ(aiff.seconds, 0);
}

// Two early endings are checked: an explicit stop, and dropping the last reference to the
// synthesizer.
TEST_F(RecordingTest, StoppedOrReleasedRecordingLeavesNoFile) {
    ASSERT_TRUE(synthesizer_.setVoice("flite/rms"));
    synthesizer_.startSpeakingString(LongText(), Item("stopped.aif"));
    DelayMBS(0.1);
    ASSERT_TRUE(synthesizer_.isSpeaking());
    // While the recording runs, its error reads operation_in_progress; after stopSpeaking it reads
    // operation_canceled, and isSpeaking is false at once.
    EXPECT_EQ(synthesizer_.recordingError(), std::errc::operation_in_progress);
    synthesizer_.stopSpeaking();
    EXPECT_FALSE(synthesizer_.isSpeaking());
    EXPECT_EQ(synthesizer_.recordingError(), std::errc::operation_canceled);
    EXPECT_EQ(FolderListing(Folder()), "");

    auto released = std::make_shared<NSSpeechSynthesizerMBS>();
    released->Constructor();
    released->startSpeakingString(LongText(), Item("released.aif"));
    DelayMBS(0.1);
    ASSERT_TRUE(released->isSpeaking());
    // Releasing the only shared_ptr destroys the synthesizer midway; the folder must still be
    // empty.
    released.reset();
    EXPECT_EQ(FolderListing(Folder()), "");
}

TEST_F(RecordingTest, NeverReplacesAnExistingFile) {
    const fs::path before = Folder() / "before.aif";
    std::ofstream(before) << "keep";
    synthesizer_.startSpeakingString("Hello.", Item("before.aif"));
    WaitWhileSpeaking(synthesizer_, 10);
    EXPECT_EQ(ContentOf(before), "keep");
    EXPECT_EQ(synthesizer_.recordingError(), std::errc::file_exists);

    // A file that appears while the recording is made wins too.
    const fs::path during = Folder() / "during.aif";
    // The first eight sentences of LongText keep the recording running while the test creates the
    // target.
    synthesizer_.startSpeakingString(LongText().substr(0, 600), Item("during.aif"));
    ASSERT_TRUE(synthesizer_.isSpeaking());
    // The target appears mid-recording; the finished recording must neither overwrite it nor leave
    // a temporary file.
    std::ofstream(during) << "keep";
    WaitWhileSpeaking(synthesizer_, 30);
    EXPECT_EQ(ContentOf(during), "keep");
    EXPECT_EQ(FolderListing(Folder()), "before.aif|during.aif");
}

TEST_F(RecordingTest, FileThatCannotBeCreatedEndsAtOnceAndTellsWhy) {
    // Each target pairs with the errc the start must report: a missing parent folder, a 304-byte
    // name beyond the 255-byte limit, and no item at all.
    const std::pair<FolderItemRef, std::errc> refusals[] = {
        {Item("missing/x.aif"), std::errc::no_such_file_or_directory},
        {Item(std::string(300, 'a') + ".aif"), std::errc::filename_too_long},
        {nullptr, std::errc::invalid_argument},
    };
    for (const auto& [file, reason] : refusals) {
        SCOPED_TRACE(file ? file->UnixpathMBS() : "nil");
        // The refusal happens inside startSpeakingString: it returns false and nothing starts
        // speaking.
        EXPECT_FALSE(synthesizer_.startSpeakingString("Hello.", file));
        EXPECT_FALSE(synthesizer_.isSpeaking());
        EXPECT_EQ(synthesizer_.recordingError(), reason);
    }
    EXPECT_EQ(FolderListing(Folder()), "");
}

// An engine that cannot be loaded ends a recording: a failure to tell, not a stop.
TEST_F(RecordingTest, RecordingWhoseVoiceCannotBeUsedTellsWhy) {
    struct Case {
        const char* name;
        const char* voice;
        void (*spoil)(InstalledVoice&);
    };
    // Each case copies a listed voice and spoils one field, so the engine cannot load the voice.
    const Case cases[] = {
        {"flite voice library missing", "flite/rms",
         [](InstalledVoice& voice) { voice.fliteLibrary = "libflite_cmu_us_missing.so.1"; }},
        {"espeak-ng voice unknown to the engine", "espeak-ng/gmw/en-US",
         [](InstalledVoice& voice) { voice.espeakName = "no/such-voice"; }},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        auto listed = FindInstalledVoice(each.voice);
        ASSERT_NE(listed, nullptr);
        auto spoilt = std::make_shared<InstalledVoice>(*listed);
        each.spoil(*spoilt);
        auto job = std::make_shared<SpeechJob>();
        job->voice = spoilt;
        job->text = "Hello.";
        std::error_code error;
        // Builds the job by hand, with the file already open at the voice's sample rate, and
        // bypasses the synthesizer.
        job->file = AiffWriter::Create(Folder() / "Hello.aif", spoilt->sampleRate, error);
        ASSERT_TRUE(job->file) << error.message();
        // The engine's complaints on stderr are captured and discarded so they stay out of the
        // test output.
        testing::internal::CaptureStderr();
        SubmitSpeechJob(job);
        while (!job->finished) DelayMBS(0.01);
        testing::internal::GetCapturedStderr();
        // A voice that cannot load reports not_supported rather than a cancel, and its file is
        // discarded.
        EXPECT_EQ(job->error, std::errc::not_supported);
        EXPECT_EQ(FolderListing(Folder()), "");
    }
}

// A writer holds a lock on its temporary file while it lives; one killed midway leaves the file
// behind, unlocked.
TEST_F(RecordingTest, TemporaryFilesLeftByKilledWritersAreRemovedOthersKept) {
    // Four entries are planted: an unlocked .part file, a .part held under flock, a .txt with the
    // same prefix, and a dangling symlink named like a .part. Only the first should be removed.
    std::ofstream(Folder() / ".quoravellian-Left01.part") << "left by a killed writer";
    const fs::path held = Folder() / ".quoravellian-Held01.part";
    std::ofstream(held) << "still being written";
    // flock belongs to the open file description, so keeping this descriptor open until after the
    // recording holds the lock as a live writer would.
    const int writer = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(writer, LOCK_EX | LOCK_NB), 0);
    std::ofstream(Folder() / ".quoravellian-notes.txt") << "not a temporary file";
    fs::create_symlink("/nowhere", Folder() / ".quoravellian-Link01.part");

    synthesizer_.startSpeakingString("Hello.", Item("Hello.aif"));
    WaitWhileSpeaking(synthesizer_, 10);
    ::close(writer);
    EXPECT_EQ(FolderListing(Folder()), ".quoravellian-Held01.part|.quoravellian-Link01.part|"
                                       ".quoravellian-notes.txt|Hello.aif");
}

// The cleanup before a recording, as another process does it, keeps a recording under way.
TEST_F(RecordingTest, RecordingUnderWaySurvivesTheNextOnesCleanup) {
    // A long recording starts first; the second synthesizer's cleanup before its own recording
    // must spare the first one's locked temporary file.
    ASSERT_TRUE(synthesizer_.setVoice("flite/rms"));
    synthesizer_.startSpeakingString(LongText(), Item("long.aif"));
    NSSpeechSynthesizerMBS next;
    next.Constructor();
    ASSERT_TRUE(synthesizer_.isSpeaking());
    next.startSpeakingString("Hello.", Item("next.aif"));
    WaitWhileSpeaking(synthesizer_, 60);
    WaitWhileSpeaking(next, 10);
    // More than 10 seconds of audio shows the long recording was written in full.
    EXPECT_GT(ReadAiff(Folder() / "long.aif").seconds, 10.0);
    EXPECT_TRUE(ReadAiff(Folder() / "next.aif").readable);
    EXPECT_EQ(FolderListing(Folder()), "long.aif|next.aif");
}

TEST_F(RecordingTest, InvalidUtf8AndControlCharactersAreSpokenWithoutHarm) {
    // A literal would end at the embedded NUL, so std::string(1, '\0') adds the NUL as a character
    // of the text.
    const std::string text = std::string("Caf\xC3\xA9 \xFF\xFE broken \xE2\x82 tail \xED\xA0\x80 \x01\x1B[0m end") +
                             std::string(1, '\0') + "after nul \xC0\xAF.";
    for (const char* voice : {"espeak-ng/gmw/en-US", "flite/rms"}) {
        ASSERT_TRUE(synthesizer_.setVoice(voice));
        // The first five characters of each voice string give the two recordings distinct names.
        const std::string name = std::string(voice).substr(0, 5) + ".aif";
        synthesizer_.startSpeakingString(text, Item(name));
        WaitWhileSpeaking(synthesizer_, 20);
        const AiffContent aiff = ReadAiff(Folder() / name);
        EXPECT_TRUE(aiff.readable) << voice;
        EXPECT_GT(aiff.peak, 1000) << voice;
    }
}

// espeak-ng keeps its state in globals: listing its voices while it speaks, unguarded, aborts
// within a second ("double free or corruption").
TEST_F(RecordingTest, ListingTheVoicesWhileTwoEspeakVoicesSpeakIsSafe) {
    // Two espeak-ng voices speaking, plus a thread listing voices without pause, reach the
    // engine's shared state from three sides at once.
    NSSpeechSynthesizerMBS other;
    other.Constructor();
    ASSERT_TRUE(synthesizer_.setVoice("espeak-ng/gmw/en-US"));
    ASSERT_TRUE(other.setVoice("espeak-ng/gmw/de"));
    std::atomic<bool> speaking = true;
    std::atomic<int> listings = 0;
    std::thread lister([&] {
        while (speaking)
            if (!ListVoices().empty()) ++listings;
    });
    int recordings = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end) {
        // For three seconds, each idle speaker checks that its last recording ended without error
        // and starts the next numbered one; the 2 ms pause keeps the loop from spinning.
        for (NSSpeechSynthesizerMBS* speaker : {&synthesizer_, &other}) {
            if (speaker->isSpeaking()) continue;
            EXPECT_FALSE(speaker->recordingError());
            speaker->startSpeakingString(LongText().substr(0, 800), Item(std::to_string(++recordings) + ".aif"));
        }
        DelayMBS(0.002);
    }
    speaking = false;
    lister.join();
    WaitWhileSpeaking(synthesizer_, 30);
    WaitWhileSpeaking(other, 30);
    // At least five recordings and eleven listings show real overlap, and 1.aif, the first
    // recording, must hold sound.
    EXPECT_GT(recordings, 4);
    EXPECT_GT(listings, 10);
    EXPECT_GT(ReadAiff(Folder() / "1.aif").peak, 1000);
}

}  // namespace
