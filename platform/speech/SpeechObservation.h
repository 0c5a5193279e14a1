// An observation point for benchmarks: the moment speech aloud hands its first block of samples
// to the sound output. Not part of the library's interface.
#pragma once

#include <chrono>
#include <functional>

using FirstBlockObserver = std::function<void(std::chrono::steady_clock::time_point)>;

// Installs the observer (an empty one removes it). It runs on the output's playback thread, once
// per utterance, right after the first block was written.
void _SetFirstBlockObserver(FirstBlockObserver observer);
