#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "Globals.h"
#include "Localize.h"
#include "PrefClass.h"
#include "RecTextWin.h"
#include "RecordingName.h"

namespace {
constexpr const char* kStartUpVoice = "com.apple.speech.synthesis.voice.Alex";
constexpr std::int32_t kEscape = 27;
constexpr double kPollSeconds = 0.1;

// The folder as the user knows it: "~" for the home folder.
std::string ShownFolder(const FolderItem& folder) {
    const std::string path = folder.UnixpathMBS();
    const char* homeVariable = std::getenv("HOME");
    if (!homeVariable || homeVariable[0] != '/') return path;
    const std::string home = FolderItem(homeVariable).UnixpathMBS();
    if (home == "/") return path;
    if (path == home) return "~";
    if (path.starts_with(home + "/")) return "~" + path.substr(home.size());
    return path;
}

// Why a file could not be saved, in the user's words; the system's own words for the rest.
std::string Reason(std::error_code error) {
    const std::error_condition condition = error.default_error_condition();
    if (condition.category() == std::generic_category()) {
        switch (condition.value()) {
        case ENOSPC: return Localize::kReasonDiskFull("");
        case EDQUOT: return Localize::kReasonQuotaUsedUp("");
        case EACCES:
        case EPERM: return Localize::kReasonPermissionDenied("");
        case EROFS: return Localize::kReasonReadOnlyDisk("");
        case ENAMETOOLONG: return Localize::kReasonNameTooLong("");
        case ENOENT:
        case ENOTDIR: return Localize::kReasonFolderMissing("");
        case EEXIST: return Localize::kReasonNameTakenMeanwhile("");
        }
    }
    std::string words = error.message();
    if (!words.empty()) words[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(words[0])));
    return words;
}

void TellNotSaved(std::string_view file, const FolderItem& folder, std::error_code error) {
    MsgBox(FillPlaceholders(Localize::kCouldNotSave(""), {ShownFolder(folder), file, Reason(error)}));
}

// There is no free name for the recording: every one is taken, or cannot be looked at.
void TellNoFreeName(const FolderItem& folder, const std::string& name, std::error_code error) {
    Beep();
    if (error) {
        TellNotSaved(RecordingFileName(name, 0), folder, error);
        return;
    }
    MsgBox(FillPlaceholders(Localize::kAllNamesTaken(""),
                            {ShownFolder(folder), name, RecordingFileName(name, 0),
                             RecordingFileName(name, kLastRecordingNumber)}));
}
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
    if (!folder || !folder->Directory()) folder = SelectFolder(folder);
    if (!folder || !folder->Directory()) return nullptr;
    return folder;
}

// Waits for the file without handling events, so no second recording or close can start
// meanwhile. The name is spoken aloud only when the file is saved: that is the user's sign.
void RecTextWin::DoRecAndSave() {
    if (NSSpeechSynthesizerMBS::isAnyApplicationSpeaking()) return;
    const std::string text = TextToSpeak();
    auto folder = TargetFolder();
    if (!folder) return;
    const std::string name = RecordingName(text);
    std::error_code error;
    auto file = FreeRecordingFile(*folder, name, error);
    if (!file) {
        TellNoFreeName(*folder, name, error);
        return;
    }
    auto& synthesizer = Need(n);
    synthesizer.startSpeakingString(name, file);
    while (synthesizer.isSpeaking()) DelayMBS(kPollSeconds);
    error = synthesizer.recordingError();
    if (error == std::errc::operation_canceled) return;
    if (error) {
        TellNotSaved(file->Name(), *folder, error);
        return;
    }
    synthesizer.startSpeakingString(name);
}
