#include "Voices.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include <QCoreApplication>
#include <QTimer>

#include "EngineLibraries.h"
#include "Engines.h"

namespace {

constexpr std::string_view kStartupVoice = "flite/rms";
constexpr std::string_view kEspeakPrefix = "espeak-ng/";
// espeak-ng speaks every voice at this rate, the one that espeak_Initialize reports.
constexpr int kEspeakSampleRate = 22050;

InstalledVoice FliteEntry(const char* key, const char* name, int sampleRate) {
    InstalledVoice voice;
    voice.identifier = std::string("flite/") + key;
    voice.name = name;
    voice.language = "en-US";
    voice.engine = InstalledVoice::Engine::Flite;
    voice.fliteLibrary = std::string("libflite_cmu_us_") + key + ".so.1";
    voice.fliteRegistration = std::string("register_cmu_us_") + key;
    voice.sampleRate = sampleRate;
    return voice;
}

// The voices that flite ships, each at its own rate. Never destroyed: a listing thread may still
// read them while the process exits.
const std::shared_ptr<const VoiceList>& FliteVoices() {
    static const auto* voices = new std::shared_ptr<const VoiceList>(std::make_shared<const VoiceList>(VoiceList{
        FliteEntry("kal", "Kal (US English, male, 8 kHz)", 8000),
        FliteEntry("kal16", "Kal16 (US English, male)", 16000),
        FliteEntry("awb", "Awb (Scottish English, male)", 16000),
        FliteEntry("rms", "Rms (US English, male)", 16000),
        FliteEntry("slt", "Slt (US English, female)", 16000),
    }));
    return *voices;
}

bool Available(const InstalledVoice& fliteVoice) {
    return FliteVoiceAvailable(fliteVoice.fliteLibrary.c_str(), fliteVoice.fliteRegistration.c_str());
}

void AddFliteVoices(VoiceList& voices) {
    for (const InstalledVoice& voice : *FliteVoices())
        if (Available(voice)) voices.push_back(voice);
}

// The first language of an espeak voice: its languages field is a list of a priority byte and a
// language name, ending with an empty name.
std::string FirstLanguage(const espeak_VOICE& voice) {
    if (!voice.languages || !voice.languages[0]) return {};
    return voice.languages + 1;
}

// Listing reads only the voice files: the engine itself starts when it first speaks.
void AddEspeakVoices(VoiceList& voices) {
    const EspeakLibrary* espeak = Espeak();
    if (!espeak) return;
    std::lock_guard engine(EspeakLock());
    espeak->InitializePath(nullptr);
    for (const espeak_VOICE** list = espeak->ListVoices(nullptr); list && *list; ++list) {
        const espeak_VOICE& voice = **list;
        if (!voice.identifier || !voice.name) continue;
        InstalledVoice entry;
        entry.identifier = std::string(kEspeakPrefix) + voice.identifier;
        entry.name = voice.name;
        entry.language = FirstLanguage(voice);
        entry.engine = InstalledVoice::Engine::Espeak;
        entry.espeakName = voice.identifier;
        entry.sampleRate = kEspeakSampleRate;
        voices.push_back(std::move(entry));
    }
}

std::shared_ptr<const InstalledVoice> FindIn(const std::shared_ptr<const VoiceList>& voices,
                                             const std::function<bool(const InstalledVoice&)>& wanted) {
    auto found = std::find_if(voices->begin(), voices->end(), wanted);
    if (found == voices->end()) return nullptr;
    return {voices, &*found};  // holds the whole list
}

std::shared_ptr<const InstalledVoice> FindIn(const std::shared_ptr<const VoiceList>& voices,
                                             std::string_view identifier) {
    return FindIn(voices, [&](const InstalledVoice& voice) { return voice.identifier == identifier; });
}

// The last list and the state of the listing thread. The lock is held only to read or change them,
// never while listing. Never destroyed: a listing thread may still run while the process exits.
struct Listing {
    std::mutex mutex;
    std::shared_ptr<const VoiceList> voices;  // nullptr until the first listing has ended
    bool running = false;
    bool again = false;  // asked for while running
};

Listing& TheListing() {
    static auto* listing = new Listing;
    return *listing;
}

std::shared_ptr<const VoiceList> LastList() {
    Listing& listing = TheListing();
    std::lock_guard lock(listing.mutex);
    return listing.voices;
}

void ListOnThread() {
    Listing& listing = TheListing();
    {
        std::lock_guard lock(listing.mutex);
        if (listing.running) {
            listing.again = true;
            return;
        }
        listing.running = true;
    }
    std::thread([&listing] {
        for (;;) {
            auto voices = std::make_shared<const VoiceList>(ListVoices());
            std::lock_guard lock(listing.mutex);
            listing.voices = std::move(voices);
            listing.running = std::exchange(listing.again, false);
            if (!listing.running) return;
        }
    }).detach();
}

}  // namespace

VoiceList ListVoices() {
    VoiceList voices;
    AddEspeakVoices(voices);
    AddFliteVoices(voices);
    return voices;
}

std::shared_ptr<const VoiceList> InstalledVoices() {
    if (auto voices = LastList()) return voices;
    auto voices = std::make_shared<const VoiceList>(ListVoices());
    Listing& listing = TheListing();
    std::lock_guard lock(listing.mutex);
    if (!listing.voices) listing.voices = std::move(voices);
    return listing.voices;
}

void ListVoicesAgain() {
    if (auto* application = QCoreApplication::instance())
        QTimer::singleShot(0, application, ListOnThread);
    else
        ListOnThread();
}

std::shared_ptr<const InstalledVoice> FindInstalledVoice(std::string_view identifier) {
    if (identifier == kStartupVoiceAlias) identifier = kStartupVoice;
    if (auto voices = LastList()) return FindIn(voices, identifier);
    if (identifier.starts_with(kEspeakPrefix)) return FindIn(InstalledVoices(), identifier);
    auto fliteVoice = FindIn(FliteVoices(), identifier);
    return fliteVoice && Available(*fliteVoice) ? fliteVoice : nullptr;
}

// Without flite, espeak-ng's own default: the voice of its default language, English ("gmw/en"),
// else the first voice it lists.
std::shared_ptr<const InstalledVoice> DefaultVoice() {
    if (auto voice = FindInstalledVoice(kStartupVoice)) return voice;
    const auto voices = InstalledVoices();
    if (auto english = FindIn(voices, [](const InstalledVoice& voice) {
            return voice.espeakName == "en" || voice.espeakName.ends_with("/en");
        }))
        return english;
    return FindIn(voices, [](const InstalledVoice& voice) { return voice.engine == InstalledVoice::Engine::Espeak; });
}
