/*
 * Implements NSSpeechSynthesizerMBS on the shared speech worker. Each start cancels the
 * synthesizer's previous job, resolves its voice and queues a new job, which job_ tracks until it
 * finishes. A recording is also kept in recording_, even a refused one, so recordingError can
 * report its outcome after speaking ends. Voice queries go to a catalog set by
 * _SetVoiceCatalogForTesting when there is one, else to the installed voices.
 */
#include "Speech.h"

#include "SpeechWorker.h"
#include "Voices.h"

namespace {

std::shared_ptr<VoiceCatalog>& CatalogForTesting() {
    static std::shared_ptr<VoiceCatalog> catalog;
    return catalog;
}

// Falls back to the default voice when the stored identifier is no longer installed or names a
// catalog voice that the engines lack; the result is nullptr only when neither exists.
std::shared_ptr<const InstalledVoice> VoiceOrDefault(const std::string& identifier) {
    if (auto voice = FindInstalledVoice(identifier)) return voice;
    return DefaultVoice();
}

}  // namespace

NSSpeechSynthesizerMBS::NSSpeechSynthesizerMBS() = default;

NSSpeechSynthesizerMBS::~NSSpeechSynthesizerMBS() { stopSpeaking(); }

void NSSpeechSynthesizerMBS::Constructor() {
    // voice_ stays empty when no engine can speak.
    if (auto voice = DefaultVoice()) voice_ = voice->identifier;
}

bool NSSpeechSynthesizerMBS::setVoice(std::string_view identifier) {
    if (auto& catalog = CatalogForTesting()) {
        if (!catalog->Attributes(identifier)) return false;
        voice_ = std::string(identifier);  // speaks with the default voice: the engines lack it
        return true;
    }
    auto voice = FindInstalledVoice(identifier);
    if (!voice) return false;
    // Stores the voice's own identifier, so kStartupVoiceAlias is kept as the voice it stands for,
    // flite/rms.
    voice_ = voice->identifier;
    return true;
}

std::string NSSpeechSynthesizerMBS::voice() const { return voice_; }

bool NSSpeechSynthesizerMBS::startSpeakingString(std::string_view text) {
    // Returns only once the previous job has finished, so a synthesizer never has two jobs queued.
    stopSpeaking();
    auto job = std::make_shared<Job>();
    job->voice = VoiceOrDefault(voice_);
    if (!job->voice) return false;
    job->text = std::string(text);
    job->mark = std::make_unique<SpeakingMark>();
    job_ = job;
    SubmitSpeechJob(job);
    return true;
}

bool NSSpeechSynthesizerMBS::startSpeakingString(std::string_view text, const FolderItemRef& file) {
    stopSpeaking();
    if (!file) return RefuseRecording(std::make_error_code(std::errc::invalid_argument));
    auto job = std::make_shared<Job>();
    job->voice = VoiceOrDefault(voice_);
    if (!job->voice) return RefuseRecording(std::make_error_code(std::errc::not_supported));
    std::error_code error;
    job->file = AiffWriter::Create(file->NativePath(), job->voice->sampleRate, error);
    if (!job->file) return RefuseRecording(error);
    job->text = std::string(text);
    job->mark = std::make_unique<SpeakingMark>();
    job_ = job;
    // Until the worker finishes this job, recordingError reports operation_in_progress.
    recording_ = job;
    SubmitSpeechJob(job);
    return true;
}

// A refused recording is remembered as one that ended at once.
bool NSSpeechSynthesizerMBS::RefuseRecording(std::error_code error) {
    auto refused = std::make_shared<Job>();
    refused->error = error;
    refused->finished = true;
    recording_ = std::move(refused);
    return false;
}

std::error_code NSSpeechSynthesizerMBS::recordingError() const {
    // With no recording yet the error is empty; a finished recording gives the job's error, which
    // stays operation_canceled unless the worker set another.
    if (!recording_) return {};
    if (!recording_->finished) return std::make_error_code(std::errc::operation_in_progress);
    return recording_->error;
}

bool NSSpeechSynthesizerMBS::isSpeaking() const { return job_ && !job_->finished; }

void NSSpeechSynthesizerMBS::stopSpeaking() {
    if (!job_) return;
    // recording_ is kept, so a cancelled recording still reports its error.
    CancelSpeechJob(job_);
    job_.reset();
}

bool NSSpeechSynthesizerMBS::isAnyApplicationSpeaking() { return AnySpeakingMark(); }

std::int32_t NSSpeechSynthesizerMBS::availableVoicesCount() {
    if (auto& catalog = CatalogForTesting()) return catalog->Count();
    return static_cast<std::int32_t>(InstalledVoices()->size());
}

std::string NSSpeechSynthesizerMBS::availableVoice(std::int32_t index) {
    if (auto& catalog = CatalogForTesting()) return catalog->Identifier(index);
    const auto voices = InstalledVoices();
    // An index out of range gives an empty identifier.
    if (index < 0 || static_cast<std::size_t>(index) >= voices->size()) return {};
    return (*voices)[static_cast<std::size_t>(index)].identifier;
}

NSVoiceRef NSSpeechSynthesizerMBS::attributesForVoice(std::string_view identifier) {
    if (auto& catalog = CatalogForTesting()) return catalog->Attributes(identifier);
    auto voice = FindInstalledVoice(identifier);
    if (!voice) return nullptr;
    return std::make_shared<NSVoiceMBS>(voice->identifier, voice->name, voice->language);
}

void NSSpeechSynthesizerMBS::_ListVoicesAgain() { ListVoicesAgain(); }

void _SetVoiceCatalogForTesting(std::shared_ptr<VoiceCatalog> catalog) {
    CatalogForTesting() = std::move(catalog);
}
