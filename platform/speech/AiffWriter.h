// Recording into an AIFF file (16-bit PCM, mono) that appears under its name only when complete.
#pragma once

#include <filesystem>
#include <memory>

#include "Engines.h"

typedef struct sf_private_tag SNDFILE;

class AiffWriter : public SampleSink {
public:
    // Starts a temporary file beside the target; nullptr when it cannot be created.
    static std::unique_ptr<AiffWriter> Create(const std::filesystem::path& target, int sampleRate);
    // Removes the temporary file unless it was committed.
    ~AiffWriter() override;
    AiffWriter(const AiffWriter&) = delete;
    AiffWriter& operator=(const AiffWriter&) = delete;

    bool Accept(const std::int16_t* samples, std::size_t count) override;
    // Completes the file and moves it to the target name, never over an existing file. False when
    // it could not; the temporary file is then gone.
    bool Commit();

private:
    AiffWriter(std::filesystem::path target, std::filesystem::path temporary, int fd, SNDFILE* file);
    void Discard();

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    SNDFILE* file_ = nullptr;
    bool failed_ = false;
    bool done_ = false;
};
