// The sign, for all of this user's programs, that a synthesizer speaks: one locked file per speaking
// synthesizer in a runtime folder that only this user can enter. The lock dies with its process,
// so a crash never leaves it behind.
#pragma once

#include <string>

class SpeakingMark {
public:
    SpeakingMark();
    // Removes the file, then releases the lock.
    ~SpeakingMark();
    SpeakingMark(const SpeakingMark&) = delete;
    SpeakingMark& operator=(const SpeakingMark&) = delete;

private:
    int fd_ = -1;
    std::string path_;
};

// True while any process holds a mark; removes marks left by processes that ended.
bool AnySpeakingMark();
