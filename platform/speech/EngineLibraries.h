// The shared libraries of the engines, the sound output and the sound files, opened by soname when
// first needed rather than linked: the five flite voices alone carry ~131,000 relocations,
// espeak-ng and pcaudiolib bring in PulseAudio and ALSA, and libsndfile a codec library for each
// format it knows, none of which a start needs. Each library is opened once per process and never
// closed, except by a check of what it provides; one that cannot be opened, or lacks a function,
// is told on stderr with the reason, once, and its accessor gives nullptr. Thread-safe.
#pragma once

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>
#include <pcaudiolib/audio.h>
#include <sndfile.h>

#include <string>

extern "C" {
#include <flite/flite.h>
}

// One library, opened on construction, whose functions are bound by name:
//   SharedLibrary library("libfoo.so.1");
//   library.Bind(open, "foo_open").Bind(close, "foo_close");
//   if (library.Bound()) ...
class SharedLibrary {
public:
    // Now binds every function the library itself needs as it opens, so that one whose needs are
    // unmet fails here; WhenCalled leaves that to each first call, and opens faster.
    enum class Binding { Now, WhenCalled };
    explicit SharedLibrary(const char* soname, Binding binding = Binding::Now);

    template <typename Function>
    SharedLibrary& Bind(Function& function, const char* name) {
        function = reinterpret_cast<Function>(Symbol(name));
        return *this;
    }
    // True while the library is open and every function asked for so far was found.
    bool Bound() const { return handle_ && complete_; }
    // Closes the library, whose functions must no longer be used. Otherwise it stays loaded, also
    // when it lacks a function: closing it would gain nothing.
    void Close();

private:
    void* Symbol(const char* name);
    void Fail(const std::string& reason);

    std::string soname_;
    void* handle_;
    bool complete_ = true;
};

struct EspeakLibrary {
    decltype(&espeak_ng_InitializePath) InitializePath;
    decltype(&espeak_ListVoices) ListVoices;
    decltype(&espeak_Initialize) Initialize;
    decltype(&espeak_SetSynthCallback) SetSynthCallback;
    decltype(&espeak_SetVoiceByName) SetVoiceByName;
    decltype(&espeak_Synth) Synth;
};
const EspeakLibrary* Espeak();

struct FliteLibrary {
    decltype(&flite_init) Init;
    decltype(&flite_text_to_wave) TextToWave;
    decltype(&delete_wave) DeleteWave;
    decltype(&new_audio_streaming_info) NewStreamingInfo;
    decltype(&audio_streaming_info_val) StreamingInfoValue;
    decltype(&feat_set) SetFeature;
};
// flite itself, initialised.
const FliteLibrary* Flite();
// The voice that the library registers ("libflite_cmu_us_rms.so.1", "register_cmu_us_rms"),
// registered on the first call for it.
cst_voice* FliteVoice(const char* soname, const char* registration);
// Whether flite and the voice's library open and provide that voice, found out once. Unless the
// voice was registered already, both are closed again: a voice that is listed need not cost its
// memory before it speaks.
bool FliteVoiceAvailable(const char* soname, const char* registration);

struct PcaudioLibrary {
    decltype(&create_audio_device_object) CreateDevice;
    decltype(&audio_object_open) Open;
    decltype(&audio_object_write) Write;
    decltype(&audio_object_drain) Drain;
    decltype(&audio_object_flush) Flush;
    decltype(&audio_object_close) Close;
    decltype(&audio_object_destroy) Destroy;
};
const PcaudioLibrary* Pcaudio();

struct SndfileLibrary {
    decltype(&sf_open_fd) OpenFd;
    decltype(&sf_write_short) WriteShort;
    decltype(&sf_close) Close;
};
const SndfileLibrary* Sndfile();
