#include "AudioOutput.h"

#include <alsa/asoundlib.h>
#include <pcaudiolib/audio.h>

#include <condition_variable>
#include <mutex>

#include "SpeechObservation.h"

namespace {

// How far the silent output may run ahead of the time the audio would have been played.
constexpr auto kSilentLead = std::chrono::milliseconds(250);

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Sleeps until the deadline or until stopped, whichever comes first.
void SleepUntil(std::chrono::steady_clock::time_point deadline, const std::stop_token& stop) {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    wake.wait_until(lock, stop, deadline, [] { return false; });
}

audio_object* OpenDevice(int sampleRate) {
    QuietAudioErrors();
    audio_object* device = create_audio_device_object(nullptr, "Quoravellian", "Speech");
    if (device && audio_object_open(device, AUDIO_OBJECT_FORMAT_S16LE, sampleRate, 1) != 0) {
        audio_object_destroy(device);
        device = nullptr;
    }
    return device;
}

std::mutex observerMutex;
FirstBlockObserver firstBlockObserver;

void ReportFirstBlock() {
    std::lock_guard lock(observerMutex);
    if (firstBlockObserver) firstBlockObserver(std::chrono::steady_clock::now());
}

}  // namespace

void _SetFirstBlockObserver(FirstBlockObserver observer) {
    std::lock_guard lock(observerMutex);
    firstBlockObserver = std::move(observer);
}

void QuietAudioErrors() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(IgnoreAlsaError); });
}

AudioOutput::AudioOutput(int sampleRate, std::stop_token stop)
    : sampleRate_(sampleRate), stop_(std::move(stop)), device_(OpenDevice(sampleRate)) {}

AudioOutput::~AudioOutput() {
    if (!device_) return;
    if (stop_.stop_requested()) audio_object_flush(device_);
    audio_object_close(device_);
    audio_object_destroy(device_);
}

AudioOutput::Clock::time_point AudioOutput::PlayedUntil() const {
    const auto played = std::chrono::duration<double>(double(framesWritten_) / sampleRate_);
    return start_ + std::chrono::duration_cast<Clock::duration>(played);
}

bool AudioOutput::Accept(const std::int16_t* samples, std::size_t count) {
    if (stop_.stop_requested()) return false;
    const bool first = !started_;
    if (first) {
        start_ = Clock::now();
        started_ = true;
    }
    if (device_ && audio_object_write(device_, samples, count * sizeof(std::int16_t)) != 0) {
        // The device went away: the rest of the speech goes on silently, at its pace.
        audio_object_close(device_);
        audio_object_destroy(device_);
        device_ = nullptr;
    }
    if (first) ReportFirstBlock();
    framesWritten_ += count;
    if (!device_) SleepUntil(PlayedUntil() - kSilentLead, stop_);
    return !stop_.stop_requested();
}

void AudioOutput::Finish() {
    if (!started_) return;
    SleepUntil(PlayedUntil(), stop_);
    if (device_ && !stop_.stop_requested()) audio_object_drain(device_);
}
