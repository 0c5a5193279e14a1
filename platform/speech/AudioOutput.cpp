#include "AudioOutput.h"

#include <alsa/asoundlib.h>

#include <algorithm>

#include "EngineLibraries.h"
#include "Runtime.h"
#include "SpeechObservation.h"

namespace {

// Synthesis may run this far ahead of playback: more than an engine takes to analyse a piece.
constexpr std::size_t kBufferSeconds = 1;
// The playback thread hands the device 20 ms at a time, so a stop is heard at once.
constexpr std::size_t kChunksPerSecond = 50;

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Sleeps until the deadline or until stopped, whichever comes first.
void SleepUntil(std::chrono::steady_clock::time_point deadline, const std::stop_token& stop) {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    wake.wait_until(lock, stop, deadline, [] { return false; });
}

audio_object* OpenDevice(int sampleRate) {
    const PcaudioLibrary* pcaudio = Pcaudio();
    if (!pcaudio) return nullptr;
    QuietAudioErrors();
    audio_object* device = pcaudio->CreateDevice(nullptr, RuntimeProgramIdentity().displayName.c_str(), "Speech");
    if (device && pcaudio->Open(device, AUDIO_OBJECT_FORMAT_S16LE, sampleRate, 1) != 0) {
        pcaudio->Destroy(device);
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
    std::call_once(once, [] {
        decltype(&snd_lib_error_set_handler) setErrorHandler = nullptr;
        if (SharedLibrary("libasound.so.2").Bind(setErrorHandler, "snd_lib_error_set_handler").Bound())
            setErrorHandler(IgnoreAlsaError);
    });
}

AudioOutput::AudioOutput(int sampleRate, std::stop_token stop)
    : sampleRate_(sampleRate), stop_(std::move(stop)), device_(OpenDevice(sampleRate)),
      player_([this] { Play(); }) {}

AudioOutput::~AudioOutput() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    player_.join();
    CloseDevice();
}

bool AudioOutput::Accept(const std::int16_t* samples, std::size_t count) {
    const std::size_t capacity = std::size_t(sampleRate_) * kBufferSeconds;
    std::unique_lock lock(mutex_);
    while (count > 0 && !stop_.stop_requested()) {
        if (!changed_.wait(lock, stop_, [&] { return buffer_.size() < capacity; })) break;
        const std::size_t taken = std::min(count, capacity - buffer_.size());
        buffer_.insert(buffer_.end(), samples, samples + taken);
        samples += taken;
        count -= taken;
        changed_.notify_all();
    }
    return !stop_.stop_requested();
}

void AudioOutput::Finish() {
    std::unique_lock lock(mutex_);
    finishing_ = true;
    changed_.notify_all();
    changed_.wait(lock, stop_, [&] { return played_; });
}

// The playback thread: writes the buffer to the device as it fills, then drains the device, or
// flushes it when stopped.
void AudioOutput::Play() {
    std::vector<std::int16_t> chunk;
    bool first = true;
    while (TakeChunk(chunk)) {
        if (first) start_ = Clock::now();
        Write(chunk);
        if (first) ReportFirstBlock();
        first = false;
    }
    std::unique_lock lock(mutex_);
    const bool complete = finishing_ && buffer_.empty() && !stop_.stop_requested();
    lock.unlock();
    if (device_ && framesPlayed_ > 0) {
        if (complete)
            Pcaudio()->Drain(device_);
        else
            Pcaudio()->Flush(device_);
    }
    lock.lock();
    played_ = true;
    changed_.notify_all();
}

// Takes the next few milliseconds of samples; false when there are none left to play.
bool AudioOutput::TakeChunk(std::vector<std::int16_t>& chunk) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, stop_, [&] { return !buffer_.empty() || finishing_ || closing_; });
    if (stop_.stop_requested() || closing_ || buffer_.empty()) return false;
    const std::size_t size = std::min(buffer_.size(), std::size_t(sampleRate_) / kChunksPerSecond);
    const auto end = buffer_.begin() + std::ptrdiff_t(size);
    chunk.assign(buffer_.begin(), end);
    buffer_.erase(buffer_.begin(), end);
    changed_.notify_all();
    return true;
}

// Plays one chunk: the device takes it at its own pace; the silent output keeps that pace itself.
void AudioOutput::Write(const std::vector<std::int16_t>& samples) {
    if (device_ && Pcaudio()->Write(device_, samples.data(), samples.size() * sizeof(std::int16_t)) != 0)
        CloseDevice();  // the device went away: the rest of the speech goes on silently, at its pace
    framesPlayed_ += samples.size();
    if (!device_) {
        const auto played = std::chrono::duration<double>(double(framesPlayed_) / sampleRate_);
        SleepUntil(start_ + std::chrono::duration_cast<Clock::duration>(played), stop_);
    }
}

void AudioOutput::CloseDevice() {
    if (!device_) return;
    Pcaudio()->Close(device_);
    Pcaudio()->Destroy(device_);
    device_ = nullptr;
}
