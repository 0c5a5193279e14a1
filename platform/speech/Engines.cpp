#include "Engines.h"

#include <string>
#include <unordered_map>

#include "AudioOutput.h"
#include "EngineLibraries.h"

namespace {

// Hands an engine's samples to the sink and remembers whether the sink stopped the engine.
struct Delivery {
    SampleSink& sink;
    bool stopped = false;
    bool Deliver(const std::int16_t* samples, int count) {
        if (count > 0 && !sink.Accept(samples, static_cast<std::size_t>(count))) stopped = true;
        return !stopped;
    }
};

int EspeakChunk(short* samples, int count, espeak_EVENT* events) {
    if (!samples || !events) return 0;
    return static_cast<Delivery*>(events->user_data)->Deliver(samples, count) ? 0 : 1;
}

// espeak-ng, started for synthesis on its first use; nullptr when it cannot start.
const EspeakLibrary* StartedEspeak() {
    static const EspeakLibrary* const started = []() -> const EspeakLibrary* {
        const EspeakLibrary* espeak = Espeak();
        QuietAudioErrors();  // espeak-ng opens a sound device of its own, even when it does not play
        // Without the flag, espeak-ng ends the process when its data cannot be read.
        if (!espeak || espeak->Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT) <= 0)
            return nullptr;
        espeak->SetSynthCallback(EspeakChunk);
        return espeak;
    }();
    return started;
}

// Holds the engine for the whole piece: a listing of the voices waits for it, and it for one.
bool SynthesizeEspeak(const InstalledVoice& voice, std::string_view text, SampleSink& sink) {
    std::lock_guard engine(EspeakLock());
    const EspeakLibrary* espeak = StartedEspeak();
    if (!espeak) return false;
    // Loading a voice reads its files; long text comes in many pieces of the same voice. Never
    // destroyed: the worker thread may still speak while the process exits.
    static auto* selected = new std::string;
    if (*selected != voice.espeakName) {
        selected->clear();
        if (espeak->SetVoiceByName(voice.espeakName.c_str()) != EE_OK) return false;
        *selected = voice.espeakName;
    }
    Delivery delivery{sink};
    const std::string terminated(text);
    // Plain text only: neither espeakSSML nor espeakPHONEMES.
    espeak->Synth(terminated.c_str(), terminated.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
                  &delivery);
    return !delivery.stopped;
}

int FliteChunk(const cst_wave* wave, int start, int size, int, cst_audio_streaming_info* info) {
    auto* delivery = static_cast<Delivery*>(info->userdata);
    return delivery->Deliver(wave->samples + start, size) ? CST_AUDIO_STREAM_CONT : CST_AUDIO_STREAM_STOP;
}

// Each flite voice streams its audio through one streaming record, made on first use. The table
// is never destroyed: the worker thread may still use it while the process exits.
cst_audio_streaming_info* StreamingOf(const FliteLibrary& flite, cst_voice* voice) {
    static auto* streaming = new std::unordered_map<cst_voice*, cst_audio_streaming_info*>;
    auto& info = (*streaming)[voice];
    if (!info) {
        info = flite.NewStreamingInfo();
        info->asc = FliteChunk;
        flite.SetFeature(voice->features, "streaming_info", flite.StreamingInfoValue(info));
    }
    return info;
}

bool SynthesizeFlite(const InstalledVoice& voice, std::string_view text, SampleSink& sink) {
    const FliteLibrary* flite = Flite();
    cst_voice* fliteVoice = FliteVoice(voice.fliteLibrary.c_str(), voice.fliteRegistration.c_str());
    if (!flite || !fliteVoice) return false;
    Delivery delivery{sink};
    StreamingOf(*flite, fliteVoice)->userdata = &delivery;
    const std::string terminated(text);
    // flite_text_to_wave reads plain text; it has separate entry points for markup.
    if (cst_wave* wave = flite->TextToWave(terminated.c_str(), fliteVoice)) flite->DeleteWave(wave);
    return !delivery.stopped;
}

}  // namespace

std::mutex& EspeakLock() {
    static auto* lock = new std::mutex;  // never destroyed: a listing thread may hold it at exit
    return *lock;
}

bool Synthesize(const InstalledVoice& voice, std::string_view text, SampleSink& sink) {
    if (voice.engine == InstalledVoice::Engine::Flite) return SynthesizeFlite(voice, text, sink);
    return SynthesizeEspeak(voice, text, sink);
}
