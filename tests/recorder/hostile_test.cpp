// The main window against texts no one should type, and closed in the middle of its work.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <QString>

#include "RecorderFixture.h"
#include "RecordingName.h"

namespace {

struct AiffFile {
    bool aiff = false;
    sf_count_t frames = -1;
};

AiffFile ReadAiff(const std::filesystem::path& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return {};
    // Reading every frame the header announces proves the file is not cut short.
    std::vector<short> samples(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t read = sf_readf_short(file, samples.data(), info.frames);
    sf_close(file);
    const bool whole = read == info.frames && info.channels == 1;
    return {whole && (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF, info.frames};
}

bool IsValidUtf8(const std::string& text) {
    return QString::fromUtf8(text).toUtf8().toStdString() == text;
}

std::string Repeated(std::string_view piece, std::size_t bytes) {
    std::string text;
    text.reserve(bytes + piece.size());
    while (text.size() < bytes) text += piece;
    return text;
}

class HostileTest : public RecorderTest {
protected:
    Toolbar1& Toolbar(const std::shared_ptr<class RecTextWin>& window) { return Need(window->tb()); }

    void PressEscape(const std::shared_ptr<class RecTextWin>& window) {
        EXPECT_TRUE(window->Event_KeyDown("\x1B"));
        EXPECT_TRUE(WaitUntilSilent(*window->n, std::chrono::seconds(5)));
    }

    // The AIFF recordings and anything else the folder holds, such as temporary files.
    std::vector<std::string> Listing() { return FileNames(*SaveFolder()); }
};

struct TextCase {
    const char* label;
    std::string text;
    // The recording's file name; empty when only its properties are checked.
    std::string fileName;
};

TEST_F(HostileTest, AwkwardTextsAreSpokenAndRecorded) {
    const TextCase cases[] = {
        // 1 MB: the name is cut to 251 characters, which with ".aif" fills the 255 bytes.
        {"1 MB", Repeated("Speak this long text. ", 1 << 20),
         Repeated("Speak this long text. ", 251).substr(0, 251) + ".aif"},
        {"invalid UTF-8", "caf\xC3\xA9 \xFF\xFE broken \xC3( \xED\xA0\x80 end", ""},
        {"only line endings", Repeated("\r\n\n\r", 4000), ".aif"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto window = Window();
        auto& field = Need(window->EditField1());
        field.Text(c.text);

        Toolbar(window)._Click(Toolbar(window).SpeechItem);
        PressEscape(window);

        Toolbar(window)._Click(Toolbar(window).RecordItem);
        PressEscape(window);  // the name, spoken after the recording

        const auto files = Listing();
        ASSERT_EQ(files.size(), 1u);
        const std::string& recorded = files.front();
        if (!c.fileName.empty()) {
            EXPECT_EQ(recorded, c.fileName);
        } else {
            EXPECT_TRUE(IsValidUtf8(recorded)) << recorded;
            EXPECT_EQ(recorded.rfind("caf\xC3\xA9 ", 0), 0u) << recorded;
            EXPECT_EQ(recorded, RecordingName(field.Text()) + ".aif");
        }
        EXPECT_TRUE(ReadAiff(SaveFolder()->NativePath() / recorded).aiff);
        std::filesystem::remove(SaveFolder()->NativePath() / recorded);
        window->Close();
    }
}

TEST_F(HostileTest, ClosingWhileSpeakingAMegabyteStopsTheSpeech) {
    auto window = Window();
    Need(window->EditField1()).Text(Repeated("Speak this long text. ", 1 << 20));
    Toolbar(window)._Click(Toolbar(window).SpeechItem);
    ASSERT_TRUE(window->n->isSpeaking());
    std::weak_ptr<class RecTextWin> closed = window;
    EXPECT_EQ(window->_MenuHandler("File閉じる")->Invoke({}), Variant(true));
    window.reset();
    EXPECT_TRUE(closed.expired());
    EXPECT_FALSE(NSSpeechSynthesizerMBS::isAnyApplicationSpeaking());
}

// Recording waits without handling events, so the window can only be closed while its
// synthesizer writes a file it was given directly. What remains is no file or a whole one.
TEST_F(HostileTest, ClosingWhileRecordingLeavesNoFileOrAWholeOne) {
    const std::string text = Repeated("This recording is cut off when its window closes. ", 4000);
    int closedMidway = 0;
    for (double seconds : {0.0, 0.002, 0.02, 0.1, 0.3}) {
        SCOPED_TRACE(seconds);
        auto window = Window();
        std::weak_ptr<NSSpeechSynthesizerMBS> synthesizer = window->n;
        ASSERT_TRUE(window->n->startSpeakingString(text, SaveFolder()->Child("Closed.aif")));
        DelayMBS(seconds);
        if (window->n->isSpeaking()) ++closedMidway;
        window->_MenuHandler("File閉じる")->Invoke({});
        window.reset();
        EXPECT_TRUE(synthesizer.expired());
        EXPECT_FALSE(NSSpeechSynthesizerMBS::isAnyApplicationSpeaking());

        const auto files = Listing();
        if (!files.empty()) {
            EXPECT_EQ(files, std::vector<std::string>{"Closed.aif"});
            const auto file = ReadAiff(SaveFolder()->NativePath() / "Closed.aif");
            EXPECT_TRUE(file.aiff);
            EXPECT_GT(file.frames, 0);
            std::filesystem::remove(SaveFolder()->NativePath() / "Closed.aif");
        }
    }
    EXPECT_GT(closedMidway, 0) << "no close came while the recording was under way";
}

}  // namespace
