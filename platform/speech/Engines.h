// Synthesis with either engine into a sample sink. Only the speech worker thread calls it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>

#include "Voices.h"

class SampleSink {
public:
    virtual ~SampleSink() = default;
    // Takes 16-bit mono samples at the voice's rate; false asks the engine to stop.
    virtual bool Accept(const std::int16_t* samples, std::size_t count) = 0;
};

// Speaks one piece of plain text into the sink; false when the sink stopped it or the voice's
// engine cannot be loaded (told on stderr).
bool Synthesize(const InstalledVoice& voice, std::string_view text, SampleSink& sink);

// espeak-ng keeps its state in globals and is not thread-safe: it is started, lists its voices and
// speaks only under this lock.
std::mutex& EspeakLock();
