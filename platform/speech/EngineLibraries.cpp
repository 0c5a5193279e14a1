/*
 * Opens shared libraries by soname with dlopen and binds their functions by name into one table
 * per library, and each accessor keeps its first result in a function-local static, so a library
 * is tried at most once per process. SharedLibrary stops looking up functions after the first
 * failure and sends each distinct soname and reason pair to stderr once. Flite voices share one
 * mutex-guarded record: FliteVoice registers a voice and keeps the result, and FliteVoiceAvailable
 * answers from that record or from a one-time check that opens and closes flite and the voice
 * library again.
 */
#include "EngineLibraries.h"

#include <dlfcn.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <set>

#include "Runtime.h"

// Now maps to RTLD_NOW and WhenCalled to RTLD_LAZY; RTLD_LOCAL keeps the library's symbols from
// resolving libraries loaded later. A failed dlopen leaves handle_ null, so Bound is false from
// the start and dlerror gives the reason.
SharedLibrary::SharedLibrary(const char* soname, Binding binding)
    : soname_(soname), handle_(dlopen(soname, (binding == Binding::Now ? RTLD_NOW : RTLD_LAZY) | RTLD_LOCAL)) {
    if (!handle_) Fail(dlerror());
}

void* SharedLibrary::Symbol(const char* name) {
    // After a failed open or a missing function, lookups are skipped: in a Bind chain only the
    // first missing function is reported, and every later pointer is left null.
    if (!Bound()) return nullptr;
    void* symbol = dlsym(handle_, name);
    if (!symbol) {
        // One missing function makes the whole table unusable, although the handle stays open.
        complete_ = false;
        Fail(std::string("it has no function ") + name);
    }
    return symbol;
}

void SharedLibrary::Close() {
    // The class has no destructor that closes the handle, so a SharedLibrary leaving scope keeps
    // its library loaded; only this call unloads it, and clearing handle_ turns Bound false.
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
}

// Told once: each listing of the voices checks the libraries again.
void SharedLibrary::Fail(const std::string& reason) {
    struct Told {
        std::mutex mutex;
        std::set<std::string> messages;
    };
    static auto* told = new Told;  // never destroyed: a listing thread may tell while the process exits
    std::string message = soname_ + ": " + reason;
    std::lock_guard lock(told->mutex);
    // insert returns false for a message already seen, so a second listing that meets the same
    // missing library prints nothing.
    if (!told->messages.insert(message).second) return;
    std::fprintf(stderr, "%s: cannot use the speech library %s\n", RuntimeProgramIdentity().displayName.c_str(),
                 message.c_str());
}

namespace {

// Opens the library and binds its functions into the one table of their kind; nullptr when it
// cannot. Each accessor keeps the result of its first call.
template <typename Library>
const Library* Loaded(const char* soname, void (*bind)(SharedLibrary&, Library&)) {
    // One table per Library type. Each accessor calls Loaded only from its own static initializer,
    // so the table is filled once. On failure it may hold some bound pointers, but the accessor
    // returns nullptr.
    static Library functions;
    SharedLibrary library(soname);
    bind(library, functions);
    // The library is not closed when it leaves scope, so the pointers in the table stay valid for
    // the process.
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

namespace {

constexpr const char* kFliteSoname = "libflite.so.1";

void BindFlite(SharedLibrary& library, FliteLibrary& functions) {
    library.Bind(functions.Init, "flite_init")
        .Bind(functions.TextToWave, "flite_text_to_wave")
        .Bind(functions.DeleteWave, "delete_wave")
        .Bind(functions.NewStreamingInfo, "new_audio_streaming_info")
        .Bind(functions.StreamingInfoValue, "audio_streaming_info_val")
        .Bind(functions.SetFeature, "feat_set");
}

// The voices by library: those registered (nullptr: tried, and failed), and those only checked.
struct FliteVoices {
    std::mutex mutex;
    std::map<std::string, cst_voice*> registered;
    std::map<std::string, bool> available;
};

FliteVoices& TheFliteVoices() {
    static auto* voices = new FliteVoices;  // never destroyed: the worker thread may speak at exit
    return *voices;
}

// Opened without binding every function at once, which would cost a start milliseconds: the
// functions the program calls are looked up by name here all the same.
bool ProvidesFliteVoice(const char* soname, const char* registration) {
    FliteLibrary functions;
    SharedLibrary flite(kFliteSoname, SharedLibrary::Binding::WhenCalled);
    BindFlite(flite, functions);
    bool provided = false;
    if (flite.Bound()) {
        void (*registerVoice)() = nullptr;
        SharedLibrary voice(soname, SharedLibrary::Binding::WhenCalled);
        // The registration function is only looked up, never called, and it is looked up only when
        // flite itself binds.
        provided = voice.Bind(registerVoice, registration).Bound();
        voice.Close();
    }
    // dlclose only drops this check's reference: a flite that Flite() has already opened stays
    // loaded.
    flite.Close();
    return provided;
}

}  // namespace

const FliteLibrary* Flite() {
    static const FliteLibrary* const loaded = [] {
        const FliteLibrary* flite = Loaded<FliteLibrary>(kFliteSoname, BindFlite);
        // Runs once because it is in a static initializer; when flite fails to load, flite_init is
        // not called.
        if (flite) flite->Init();
        return flite;
    }();
    return loaded;
}

cst_voice* FliteVoice(const char* soname, const char* registration) {
    FliteVoices& voices = TheFliteVoices();
    std::lock_guard lock(voices.mutex);
    // The entry is stored as nullptr before the attempt, so a failure, including flite not
    // loading, is remembered and never retried; later calls return the stored pointer.
    auto [entry, added] = voices.registered.try_emplace(soname, nullptr);
    if (!added || !Flite()) return entry->second;
    cst_voice* (*registerVoice)(const char* voxdir) = nullptr;
    // The temporary SharedLibrary leaves the voice library loaded, so the registered voice stays
    // usable.
    if (SharedLibrary(soname).Bind(registerVoice, registration).Bound()) entry->second = registerVoice(nullptr);
    return entry->second;
}

bool FliteVoiceAvailable(const char* soname, const char* registration) {
    FliteVoices& voices = TheFliteVoices();
    std::lock_guard lock(voices.mutex);
    // A voice already registered is answered from the registration table without opening anything.
    if (auto registered = voices.registered.find(soname); registered != voices.registered.end())
        return registered->second != nullptr;
    auto [entry, added] = voices.available.try_emplace(soname, false);
    // Only the first check for a soname opens the libraries; later calls return the stored answer.
    if (added) entry->second = ProvidesFliteVoice(soname, registration);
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
