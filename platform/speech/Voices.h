// The voices installed on the machine, from both engines, and the engines' one-time set-up.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct cst_voice_struct;

struct InstalledVoice {
    enum class Engine { Espeak, Flite };
    std::string identifier;  // "espeak-ng/gmw/en-US", "flite/rms"
    std::string name;        // the display name
    std::string language;    // "en-US"
    Engine engine = Engine::Espeak;
    std::string espeakName;  // the engine's own voice identifier ("gmw/en-US")
    cst_voice_struct* fliteVoice = nullptr;
    int sampleRate = 0;
};

// Initialises both engines and lists their voices, once; later calls return the same list.
const std::vector<InstalledVoice>& InstalledVoices();
// The installed voice with that identifier, or the voice that an alias stands for; nullptr when
// there is none.
const InstalledVoice* FindInstalledVoice(std::string_view identifier);
// A new synthesizer's voice: flite rms, else the first English voice, else the first voice.
const InstalledVoice* DefaultVoice();

inline constexpr std::string_view kStartupVoiceAlias = "com.apple.speech.synthesis.voice.Alex";
