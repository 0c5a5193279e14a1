// The one thread that runs the engines for the whole process, and the speech jobs it runs in
// order of arrival.
#pragma once

#include <atomic>
#include <memory>
#include <stop_token>
#include <string>
#include <system_error>

#include "AiffWriter.h"
#include "SpeakingMark.h"
#include "Speech.h"
#include "Voices.h"

struct NSSpeechSynthesizerMBS::Job {
    std::string text;  // as given: each piece is cleaned as it is spoken
    std::shared_ptr<const InstalledVoice> voice;  // kept while the job lives, listed again or not
    std::unique_ptr<AiffWriter> file;  // nullptr when speaking aloud
    std::unique_ptr<SpeakingMark> mark;
    std::stop_source stop;
    // A recording's outcome, set before it is finished: clear when its file is in place.
    std::error_code error = std::make_error_code(std::errc::operation_canceled);
    std::atomic<bool> finished{false};
};
using SpeechJob = NSSpeechSynthesizerMBS::Job;

// Queues the job; it is finished when spoken, written, refused or stopped.
void SubmitSpeechJob(const std::shared_ptr<SpeechJob>& job);
// Ends the job: returns once it is finished, its file and its mark gone.
void CancelSpeechJob(const std::shared_ptr<SpeechJob>& job);
