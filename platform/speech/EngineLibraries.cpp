#include "EngineLibraries.h"

#include <dlfcn.h>

#include <cstdio>
#include <map>
#include <mutex>

#include "Runtime.h"

SharedLibrary::SharedLibrary(const char* soname) : soname_(soname), handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
    if (!handle_) Fail(dlerror());
}

void* SharedLibrary::Symbol(const char* name) {
    if (!handle_) return nullptr;
    void* symbol = dlsym(handle_, name);
    if (!symbol) Fail(std::string("it has no function ") + name);
    return symbol;
}

// A library that lacks a function stays loaded, unused: closing it would gain nothing.
void SharedLibrary::Fail(const std::string& reason) {
    std::fprintf(stderr, "%s: cannot use the speech library %s: %s\n", RuntimeProgramIdentity().displayName.c_str(),
                 soname_.c_str(), reason.c_str());
    handle_ = nullptr;
}

namespace {

// Opens the library and binds its functions into the one table of their kind; nullptr when it
// cannot. Each accessor keeps the result of its first call.
template <typename Library>
const Library* Loaded(const char* soname, void (*bind)(SharedLibrary&, Library&)) {
    static Library functions;
    SharedLibrary library(soname);
    bind(library, functions);
    return library.Bound() ? &functions : nullptr;
}

}  // namespace

const EspeakLibrary* Espeak() {
    static const EspeakLibrary* const loaded =
        Loaded<EspeakLibrary>("libespeak-ng.so.1", [](SharedLibrary& library, EspeakLibrary& espeak) {
            library.Bind(espeak.InitializePath, "espeak_ng_InitializePath")
                .Bind(espeak.ListVoices, "espeak_ListVoices")
                .Bind(espeak.Initialize, "espeak_Initialize")
                .Bind(espeak.SetSynthCallback, "espeak_SetSynthCallback")
                .Bind(espeak.SetVoiceByName, "espeak_SetVoiceByName")
                .Bind(espeak.Synth, "espeak_Synth");
        });
    return loaded;
}

const FliteLibrary* Flite() {
    static const FliteLibrary* const loaded = [] {
        static decltype(&flite_init) init = nullptr;
        const FliteLibrary* flite =
            Loaded<FliteLibrary>("libflite.so.1", [](SharedLibrary& library, FliteLibrary& functions) {
                library.Bind(init, "flite_init")
                    .Bind(functions.TextToWave, "flite_text_to_wave")
                    .Bind(functions.DeleteWave, "delete_wave")
                    .Bind(functions.NewStreamingInfo, "new_audio_streaming_info")
                    .Bind(functions.StreamingInfoValue, "audio_streaming_info_val")
                    .Bind(functions.SetFeature, "feat_set");
            });
        if (flite) init();
        return flite;
    }();
    return loaded;
}

cst_voice* FliteVoice(const char* soname, const char* registration) {
    static std::mutex mutex;
    static std::map<std::string, cst_voice*> voices;  // nullptr: tried, and failed
    std::lock_guard lock(mutex);
    auto [entry, added] = voices.try_emplace(soname, nullptr);
    if (!added || !Flite()) return entry->second;
    cst_voice* (*registerVoice)(const char* voxdir) = nullptr;
    if (SharedLibrary(soname).Bind(registerVoice, registration).Bound()) entry->second = registerVoice(nullptr);
    return entry->second;
}

const PcaudioLibrary* Pcaudio() {
    static const PcaudioLibrary* const loaded =
        Loaded<PcaudioLibrary>("libpcaudio.so.0", [](SharedLibrary& library, PcaudioLibrary& pcaudio) {
            library.Bind(pcaudio.CreateDevice, "create_audio_device_object")
                .Bind(pcaudio.Open, "audio_object_open")
                .Bind(pcaudio.Write, "audio_object_write")
                .Bind(pcaudio.Drain, "audio_object_drain")
                .Bind(pcaudio.Flush, "audio_object_flush")
                .Bind(pcaudio.Close, "audio_object_close")
                .Bind(pcaudio.Destroy, "audio_object_destroy");
        });
    return loaded;
}

const SndfileLibrary* Sndfile() {
    static const SndfileLibrary* const loaded =
        Loaded<SndfileLibrary>("libsndfile.so.1", [](SharedLibrary& library, SndfileLibrary& sndfile) {
            library.Bind(sndfile.OpenFd, "sf_open_fd")
                .Bind(sndfile.WriteShort, "sf_write_short")
                .Bind(sndfile.Close, "sf_close");
        });
    return loaded;
}
