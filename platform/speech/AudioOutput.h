// Speaking aloud: the sound device through pcaudiolib, or, where none can be opened (or
// pcaudiolib cannot be loaded), a silent output that takes the samples at the pace they would be
// played.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "Engines.h"

struct audio_object;

// Synthesis fills a bounded buffer that a playback thread of its own writes to the device, so
// the engine may run ahead and its analysis of the next piece is not heard as a gap.
class AudioOutput : public SampleSink {
public:
    AudioOutput(int sampleRate, std::stop_token stop);
    // Without Finish, what is still buffered is dropped.
    ~AudioOutput() override;
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Blocks while the buffer is full; false once stopped.
    bool Accept(const std::int16_t* samples, std::size_t count) override;
    // Waits until everything written has been played, or until stopped.
    void Finish();

private:
    using Clock = std::chrono::steady_clock;
    void Play();
    bool TakeChunk(std::vector<std::int16_t>& chunk);
    void Write(const std::vector<std::int16_t>& samples);
    void CloseDevice();

    int sampleRate_;
    std::stop_token stop_;
    audio_object* device_ = nullptr;  // used by the playback thread only, once it runs
    Clock::time_point start_;
    std::uint64_t framesPlayed_ = 0;

    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<std::int16_t> buffer_;
    bool finishing_ = false;  // no more samples will come: play the rest, then drain
    bool closing_ = false;
    bool played_ = false;
    std::thread player_;
};

// Silences the sound libraries' own error reports; call before the first output opens.
void QuietAudioErrors();
