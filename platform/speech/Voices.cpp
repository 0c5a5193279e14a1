#include "Voices.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <mutex>

extern "C" {
#include <flite/flite.h>
cst_voice* register_cmu_us_kal(const char* voxdir);
cst_voice* register_cmu_us_kal16(const char* voxdir);
cst_voice* register_cmu_us_awb(const char* voxdir);
cst_voice* register_cmu_us_rms(const char* voxdir);
cst_voice* register_cmu_us_slt(const char* voxdir);
}

namespace {

constexpr std::string_view kStartupVoice = "flite/rms";

// The first language of an espeak voice: its languages field is a list of a priority byte and a
// language name, ending with an empty name.
std::string FirstLanguage(const espeak_VOICE& voice) {
    if (!voice.languages || !voice.languages[0]) return {};
    return voice.languages + 1;
}

void AddEspeakVoices(std::vector<InstalledVoice>& voices) {
    const int sampleRate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
    if (sampleRate <= 0) return;
    const espeak_VOICE** list = espeak_ListVoices(nullptr);
    for (; list && *list; ++list) {
        const espeak_VOICE& voice = **list;
        if (!voice.identifier || !voice.name) continue;
        InstalledVoice entry;
        entry.identifier = std::string("espeak-ng/") + voice.identifier;
        entry.name = voice.name;
        entry.language = FirstLanguage(voice);
        entry.engine = InstalledVoice::Engine::Espeak;
        entry.espeakName = voice.identifier;
        entry.sampleRate = sampleRate;
        voices.push_back(std::move(entry));
    }
}

struct FliteVoiceInfo {
    const char* key;
    cst_voice* (*registration)(const char*);
    const char* name;
};

void AddFliteVoices(std::vector<InstalledVoice>& voices) {
    static const FliteVoiceInfo kVoices[] = {
        {"kal", register_cmu_us_kal, "Kal (US English, male, 8 kHz)"},
        {"kal16", register_cmu_us_kal16, "Kal16 (US English, male)"},
        {"awb", register_cmu_us_awb, "Awb (Scottish English, male)"},
        {"rms", register_cmu_us_rms, "Rms (US English, male)"},
        {"slt", register_cmu_us_slt, "Slt (US English, female)"},
    };
    flite_init();
    for (const auto& info : kVoices) {
        cst_voice* voice = info.registration(nullptr);
        if (!voice) continue;
        InstalledVoice entry;
        entry.identifier = std::string("flite/") + info.key;
        entry.name = info.name;
        entry.language = "en-US";
        entry.engine = InstalledVoice::Engine::Flite;
        entry.fliteVoice = voice;
        entry.sampleRate = flite_get_param_int(voice->features, "sample_rate", 16000);
        voices.push_back(std::move(entry));
    }
}

const InstalledVoice* FindExact(std::string_view identifier) {
    const auto& voices = InstalledVoices();
    auto found = std::find_if(voices.begin(), voices.end(),
                              [&](const InstalledVoice& voice) { return voice.identifier == identifier; });
    return found == voices.end() ? nullptr : &*found;
}

}  // namespace

const std::vector<InstalledVoice>& InstalledVoices() {
    static std::vector<InstalledVoice> voices;
    static std::once_flag once;
    std::call_once(once, [] {
        AddEspeakVoices(voices);
        AddFliteVoices(voices);
    });
    return voices;
}

const InstalledVoice* FindInstalledVoice(std::string_view identifier) {
    if (identifier == kStartupVoiceAlias) return FindExact(kStartupVoice);
    return FindExact(identifier);
}

const InstalledVoice* DefaultVoice() {
    if (auto voice = FindExact(kStartupVoice)) return voice;
    const auto& voices = InstalledVoices();
    auto english = std::find_if(voices.begin(), voices.end(),
                                [](const InstalledVoice& voice) { return voice.language.starts_with("en"); });
    if (english != voices.end()) return &*english;
    return voices.empty() ? nullptr : &voices.front();
}
