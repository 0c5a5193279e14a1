// Recording into an AIFF file (16-bit PCM, mono) that appears under its name only when complete.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "Engines.h"

typedef struct sf_private_tag SNDFILE;

// The writer keeps its temporary file locked (flock) for its whole life, so that a temporary file
// nobody holds is known to be left by a writer that was killed.
class AiffWriter : public SampleSink {
public:
    // Starts a temporary file beside the target, after removing the temporary files that killed
    // writers left in that folder; nullptr and the reason in `error` when it cannot be created.
    static std::unique_ptr<AiffWriter> Create(const std::filesystem::path& target, int sampleRate,
                                              std::error_code& error);
    // Removes the temporary file unless it was committed.
    ~AiffWriter() override;
    AiffWriter(const AiffWriter&) = delete;
    AiffWriter& operator=(const AiffWriter&) = delete;

    // False once a write has failed; Error() then tells why.
    bool Accept(const std::int16_t* samples, std::size_t count) override;
    // Why the file cannot be completed (the first failure); clear while all is well.
    std::error_code Error() const { return error_; }
    // Completes the file and moves it to the target name, never over an existing file. The reason
    // when it could not; the temporary file is then gone.
    std::error_code Commit();

private:
    AiffWriter(int folder, std::string target, std::string temporary, int fd);
    void Fail();
    void Close(bool moved);

    int folder_;
    std::string target_;     // names in the folder
    std::string temporary_;
    int fd_;
    SNDFILE* file_ = nullptr;
    std::error_code error_;
    bool done_ = false;
};
