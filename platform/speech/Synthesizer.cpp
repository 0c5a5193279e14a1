#include "Speech.h"

#include "SpeechText.h"
#include "SpeechWorker.h"
#include "Voices.h"

namespace {

std::shared_ptr<VoiceCatalog>& CatalogForTesting() {
    static std::shared_ptr<VoiceCatalog> catalog;
    return catalog;
}

const InstalledVoice* VoiceOrDefault(const std::string& identifier) {
    if (auto voice = FindInstalledVoice(identifier)) return voice;
    return DefaultVoice();
}

}  // namespace

NSSpeechSynthesizerMBS::NSSpeechSynthesizerMBS() = default;

NSSpeechSynthesizerMBS::~NSSpeechSynthesizerMBS() { stopSpeaking(); }

void NSSpeechSynthesizerMBS::Constructor() {
    if (auto voice = DefaultVoice()) voice_ = voice->identifier;
}

bool NSSpeechSynthesizerMBS::setVoice(std::string_view identifier) {
    if (auto& catalog = CatalogForTesting()) {
        if (!catalog->Attributes(identifier)) return false;
        voice_ = std::string(identifier);  // speaks with the default voice: the engines lack it
        return true;
    }
    const InstalledVoice* voice = FindInstalledVoice(identifier);
    if (!voice) return false;
    voice_ = voice->identifier;
    return true;
}

std::string NSSpeechSynthesizerMBS::voice() const { return voice_; }

bool NSSpeechSynthesizerMBS::startSpeakingString(std::string_view text) {
    stopSpeaking();
    auto job = std::make_shared<Job>();
    job->voice = VoiceOrDefault(voice_);
    if (!job->voice) return false;
    job->text = SanitizeText(text);
    job->mark = std::make_unique<SpeakingMark>();
    job_ = job;
    SubmitSpeechJob(job);
    return true;
}

bool NSSpeechSynthesizerMBS::startSpeakingString(std::string_view text, const FolderItemRef& file) {
    stopSpeaking();
    if (!file) return false;
    auto job = std::make_shared<Job>();
    job->voice = VoiceOrDefault(voice_);
    if (!job->voice) return false;
    job->file = AiffWriter::Create(file->NativePath(), job->voice->sampleRate);
    if (!job->file) return false;
    job->text = SanitizeText(text);
    job->mark = std::make_unique<SpeakingMark>();
    job_ = job;
    SubmitSpeechJob(job);
    return true;
}

bool NSSpeechSynthesizerMBS::isSpeaking() const { return job_ && !job_->finished; }

void NSSpeechSynthesizerMBS::stopSpeaking() {
    if (!job_) return;
    CancelSpeechJob(job_);
    job_.reset();
}

bool NSSpeechSynthesizerMBS::isAnyApplicationSpeaking() { return AnySpeakingMark(); }

std::int32_t NSSpeechSynthesizerMBS::availableVoicesCount() {
    if (auto& catalog = CatalogForTesting()) return catalog->Count();
    return static_cast<std::int32_t>(InstalledVoices().size());
}

std::string NSSpeechSynthesizerMBS::availableVoice(std::int32_t index) {
    if (auto& catalog = CatalogForTesting()) return catalog->Identifier(index);
    const auto& voices = InstalledVoices();
    if (index < 0 || static_cast<std::size_t>(index) >= voices.size()) return {};
    return voices[static_cast<std::size_t>(index)].identifier;
}

NSVoiceRef NSSpeechSynthesizerMBS::attributesForVoice(std::string_view identifier) {
    if (auto& catalog = CatalogForTesting()) return catalog->Attributes(identifier);
    const InstalledVoice* voice = FindInstalledVoice(identifier);
    if (!voice) return nullptr;
    return std::make_shared<NSVoiceMBS>(voice->identifier, voice->name, voice->language);
}

void _SetVoiceCatalogForTesting(std::shared_ptr<VoiceCatalog> catalog) {
    CatalogForTesting() = std::move(catalog);
}
