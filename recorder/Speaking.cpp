#include "Globals.h"
#include "PrefClass.h"
#include "RecTextWin.h"
#include "RecordingName.h"

namespace {
constexpr const char* kStartUpVoice = "com.apple.speech.synthesis.voice.Alex";
constexpr std::int32_t kEscape = 27;
constexpr double kPollSeconds = 0.1;
}  // namespace

void RecTextWin::Event_Open() {
    n = RuntimeNewObject<NSSpeechSynthesizerMBS>();
    n->Constructor();
    if (!n->setVoice(kStartUpVoice)) MsgBox("Failed to set voice.");
}

bool RecTextWin::Event_KeyDown(std::string key) {
    if (Asc(key) != kEscape) return false;
    auto& synthesizer = Need(n);
    if (synthesizer.isSpeaking()) synthesizer.stopSpeaking();
    return true;
}

std::string RecTextWin::TextToSpeak() {
    auto& field = Need(EditField1());
    std::string text = field.SelText();
    if (RuntimeStringCompare(text, "") == 0) text = field.Text();
    return text;
}

void RecTextWin::DoSpeech() {
    if (NSSpeechSynthesizerMBS::isAnyApplicationSpeaking()) return;
    Need(n).startSpeakingString(TextToSpeak());
}

// The save folder, or, when it is missing, a folder the user picks for this one recording.
FolderItemRef RecTextWin::TargetFolder() {
    FolderItemRef folder = Need(gPref).mSaveFolder;
    if (!folder || !folder->Exists()) folder = SelectFolder();
    if (!folder || !folder->Exists()) return nullptr;
    return folder;
}

// Waits for the file without handling events, so no second recording or close can start
// meanwhile.
void RecTextWin::DoRecAndSave() {
    if (NSSpeechSynthesizerMBS::isAnyApplicationSpeaking()) return;
    const std::string text = TextToSpeak();
    auto folder = TargetFolder();
    if (!folder) return;
    const std::string name = RecordingName(text);
    auto file = FreeRecordingFile(*folder, name);
    if (!file) {
        Beep();
        return;
    }
    auto& synthesizer = Need(n);
    synthesizer.startSpeakingString(name, file);
    while (synthesizer.isSpeaking()) DelayMBS(kPollSeconds);
    synthesizer.startSpeakingString(name);
}
