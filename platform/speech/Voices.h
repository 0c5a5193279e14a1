// The voices installed on the machine, from both engines: those that an engine's library opens and
// provides. Listing asks espeak-ng for its voices, which loads it, and checks each of flite's five
// in its library; the voices installed at that moment are listed.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct InstalledVoice {
    enum class Engine { Espeak, Flite };
    std::string identifier;  // "espeak-ng/gmw/en-US", "flite/rms"
    std::string name;        // the display name
    std::string language;    // "en-US"
    Engine engine = Engine::Espeak;
    std::string espeakName;         // the engine's own voice identifier ("gmw/en-US")
    std::string fliteLibrary;       // "libflite_cmu_us_rms.so.1", loaded when the voice first speaks
    std::string fliteRegistration;  // "register_cmu_us_rms"
    int sampleRate = 0;
};

using VoiceList = std::vector<InstalledVoice>;

// Lists the voices now: espeak-ng's, then flite's. Waits while espeak-ng speaks a piece.
VoiceList ListVoices();
// The voices as last listed, without waiting for a listing under way; lists them first only when
// they were never listed. A list stays valid while held, also after a later one replaced it.
// Thread-safe.
std::shared_ptr<const VoiceList> InstalledVoices();
// Lists the voices again on a thread of its own, once the event loop runs; meanwhile the last list
// stays. Requests made while a listing runs give one more listing after it.
void ListVoicesAgain();
// The installed voice with that identifier, or the voice that an alias stands for; nullptr when
// there is none. Before the first listing a flite voice is looked up in its library alone.
std::shared_ptr<const InstalledVoice> FindInstalledVoice(std::string_view identifier);
// A new synthesizer's voice, one that can speak: flite rms, else espeak-ng's default; nullptr
// when neither engine can speak.
std::shared_ptr<const InstalledVoice> DefaultVoice();

inline constexpr std::string_view kStartupVoiceAlias = "com.apple.speech.synthesis.voice.Alex";
