#include "SpeechWorker.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "AudioOutput.h"
#include "Engines.h"
#include "SpeechText.h"

namespace {

// Long text is cleaned and synthesized piece by piece, on this thread, so speech starts at once
// and memory stays bounded.
constexpr std::size_t kPieceBytes = 400;
// An engine analyses a whole piece before its first sound, and flite takes about 150 ms for
// 400 bytes: speech aloud starts with a short piece, usually the first sentence.
constexpr std::size_t kFirstPieceAloudBytes = 100;

bool SpeakPieces(SpeechJob& job, SampleSink& sink, std::size_t firstPieceBytes) {
    const auto stop = job.stop.get_token();
    std::string_view rest = job.text;
    std::size_t pieceBytes = firstPieceBytes;
    while (!rest.empty()) {
        if (stop.stop_requested()) return false;
        if (!Synthesize(*job.voice, SanitizeText(TakePiece(rest, pieceBytes)), sink)) return false;
        pieceBytes = kPieceBytes;
    }
    return !stop.stop_requested();
}

// A recording that neither the file nor a stop ended was ended by an engine that cannot be loaded.
void Perform(SpeechJob& job) {
    if (job.stop.stop_requested() || !job.voice) return;
    if (job.file) {
        if (SpeakPieces(job, *job.file, kPieceBytes)) job.error = job.file->Commit();
        else if (job.file->Error()) job.error = job.file->Error();
        else if (!job.stop.stop_requested()) job.error = std::make_error_code(std::errc::not_supported);
        return;
    }
    AudioOutput output(job.voice->sampleRate, job.stop.get_token());
    if (SpeakPieces(job, output, kFirstPieceAloudBytes)) output.Finish();
}

// Removes what is left of the job (an uncommitted file, the mark) and ends its speaking.
void Release(SpeechJob& job) {
    job.file.reset();
    job.mark.reset();
    job.finished = true;
}

class SpeechWorker {
public:
    SpeechWorker() : thread_([this] { Run(); }) {}

    ~SpeechWorker() {
        {
            std::lock_guard lock(mutex_);
            quitting_ = true;
            for (auto& job : queue_) job->stop.request_stop();
            if (current_) current_->stop.request_stop();
        }
        wake_.notify_all();
        thread_.join();
    }

    void Submit(const std::shared_ptr<SpeechJob>& job) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(job);
        }
        wake_.notify_all();
    }

    void Cancel(const std::shared_ptr<SpeechJob>& job) {
        std::unique_lock lock(mutex_);
        job->stop.request_stop();
        auto queued = std::find(queue_.begin(), queue_.end(), job);
        if (queued != queue_.end()) {
            queue_.erase(queued);
            Release(*job);
            return;
        }
        finished_.wait(lock, [&] { return job->finished.load(); });
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return quitting_ || !queue_.empty(); });
            if (queue_.empty()) return;
            current_ = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            Perform(*current_);
            lock.lock();
            Release(*current_);
            current_.reset();
            finished_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::deque<std::shared_ptr<SpeechJob>> queue_;
    std::shared_ptr<SpeechJob> current_;
    bool quitting_ = false;
    std::thread thread_;
};

SpeechWorker& Worker() {
    static SpeechWorker worker;
    return worker;
}

}  // namespace

void SubmitSpeechJob(const std::shared_ptr<SpeechJob>& job) { Worker().Submit(job); }

void CancelSpeechJob(const std::shared_ptr<SpeechJob>& job) {
    if (!job->finished) Worker().Cancel(job);
}
