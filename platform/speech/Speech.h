// The speech library: synthesizers that speak text aloud or into AIFF files with the voices
// installed on the machine (espeak-ng and flite), the voice list, and path conversions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "FolderItem.h"
#include "Runtime.h"

// The attributes of one voice.
class NSVoiceMBS : public Object {
    FRAMEWORK_CLASS("NSVoiceMBS")
public:
    NSVoiceMBS(std::string identifier, std::string name, std::string language)
        : identifier_(std::move(identifier)), name_(std::move(name)), language_(std::move(language)) {}
    const std::string& Identifier() const { return identifier_; }
    // The display name, as the voice menu shows it.
    const std::string& Name() const { return name_; }
    const std::string& Language() const { return language_; }

private:
    std::string identifier_;
    std::string name_;
    std::string language_;
};
using NSVoiceRef = std::shared_ptr<NSVoiceMBS>;

class NSSpeechSynthesizerMBS : public Object {
    FRAMEWORK_CLASS("NSSpeechSynthesizerMBS")
public:
    NSSpeechSynthesizerMBS();
    // Releasing a synthesizer stops its speech.
    ~NSSpeechSynthesizerMBS() override;

    // Gives the synthesizer its initial voice, one that can speak: flite's rms, else espeak-ng's
    // default; none when neither engine can be used.
    void Constructor();

    // Selects the installed voice with that identifier (or a known alias); false when there is
    // none, and the voice stays as it was. A voice is installed when its engine's library opens
    // and provides it.
    bool setVoice(std::string_view identifier);
    // The identifier of the current voice.
    std::string voice() const;

    // Starts speaking the text aloud and returns at once; speech already under way on this
    // synthesizer is stopped first. Plain text: never read as markup or phoneme codes.
    bool startSpeakingString(std::string_view text);
    // Starts speaking the text into an AIFF file (16-bit PCM, mono) and returns at once. The file
    // appears, complete, under its name when the speech has ended; an existing file is never
    // replaced. isSpeaking stays true until then. A stopped recording leaves no file.
    bool startSpeakingString(std::string_view text, const FolderItemRef& file);
    // Whether the last recording into a file was completed, asked once isSpeaking is false: clear
    // when its file is in place; else why not, as a system error code (no_space_on_device,
    // permission_denied, not_supported when the voice's engine cannot be loaded, ...;
    // operation_canceled when it was stopped). operation_in_progress while it goes on; clear
    // before any recording.
    std::error_code recordingError() const;
    // True while this synthesizer speaks, aloud or into a file.
    bool isSpeaking() const;
    // Ends this synthesizer's speech.
    void stopSpeaking();

    // True while any synthesizer of any process on this machine speaks, aloud or into a file.
    static bool isAnyApplicationSpeaking();
    static std::int32_t availableVoicesCount();
    // The identifier of the voice at the index (0 to the count minus 1); "" outside that range.
    static std::string availableVoice(std::int32_t index);
    // The voice's attributes, or nil for an unknown identifier.
    static NSVoiceRef attributesForVoice(std::string_view identifier);
    // The voices that the three above and setVoice see are those of the last listing, made when
    // first needed. This lists them again on a thread of the library's own once the event loop
    // runs; no caller waits for it: until it has ended, the last list holds.
    static void _ListVoicesAgain();

    struct Job;

private:
    bool RefuseRecording(std::error_code error);

    std::shared_ptr<Job> job_;
    std::shared_ptr<const Job> recording_;  // the last recording, refused ones too
    std::string voice_;
};
using NSSpeechSynthesizerRef = std::shared_ptr<NSSpeechSynthesizerMBS>;

// The item for an absolute POSIX path, existing or not; nil for an empty or relative path.
FolderItemRef PathToFolderItemMBS(std::string_view path);
// Returns after the given number of seconds. Handles no events meanwhile.
void DelayMBS(double seconds);

// Start-up: registers the library's classes with the runtime, then binds its operations.
void _RuntimeInitExternalClasses();
void _InitPluginEntrypoints();

// A narrow test seam: the voice list that availableVoicesCount, availableVoice and
// attributesForVoice report and setVoice accepts. nullptr restores the voices installed on the
// machine.
class VoiceCatalog {
public:
    virtual ~VoiceCatalog() = default;
    virtual std::int32_t Count() = 0;
    virtual std::string Identifier(std::int32_t index) = 0;
    virtual NSVoiceRef Attributes(std::string_view identifier) = 0;
};
void _SetVoiceCatalogForTesting(std::shared_ptr<VoiceCatalog> catalog);
