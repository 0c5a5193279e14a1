// Speaking aloud: the sound device through pcaudiolib, or, where none can be opened, a silent
// output that takes the samples at the pace they would be played.
#pragma once

#include <chrono>
#include <cstdint>
#include <stop_token>

#include "Engines.h"

struct audio_object;

class AudioOutput : public SampleSink {
public:
    AudioOutput(int sampleRate, std::stop_token stop);
    ~AudioOutput() override;
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    bool Accept(const std::int16_t* samples, std::size_t count) override;
    // Waits until everything written has been played, or until stopped.
    void Finish();

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point PlayedUntil() const;

    int sampleRate_;
    std::stop_token stop_;
    audio_object* device_ = nullptr;
    bool started_ = false;
    Clock::time_point start_;
    std::uint64_t framesWritten_ = 0;
};

// Silences the sound libraries' own error reports; call before the first output opens.
void QuietAudioErrors();
