// The voices installed on the machine, from both engines. flite's are the five that it ships,
// known without loading it; only the full list asks espeak-ng for its own, which loads it.
#pragma once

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

// Every installed voice: espeak-ng's, listed on the first call, then flite's. Later calls return
// the same list, which lives until the process ends.
const std::vector<InstalledVoice>& InstalledVoices();
// The installed voice with that identifier, or the voice that an alias stands for; nullptr when
// there is none. Only an espeak-ng identifier needs the full list.
const InstalledVoice* FindInstalledVoice(std::string_view identifier);
// A new synthesizer's voice: flite rms.
const InstalledVoice* DefaultVoice();

inline constexpr std::string_view kStartupVoiceAlias = "com.apple.speech.synthesis.voice.Alex";
