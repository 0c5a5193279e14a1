#include "AiffWriter.h"

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <random>

namespace {

// Creates a new file under a short hidden name in the folder; -1 when none can be made.
int CreateTemporary(const std::filesystem::path& folder, std::filesystem::path& created) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = ".quoravellian-";
        for (int i = 0; i < 6; ++i) name += kLetters[pick(random)];
        created = folder / (name + ".part");
        const int fd = ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Moves the file to the target name unless something exists there.
bool MoveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // File systems without that rename: a hard link fails just as surely on an existing name.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

}  // namespace

std::unique_ptr<AiffWriter> AiffWriter::Create(const std::filesystem::path& target, int sampleRate) {
    if (target.filename().native().size() > NAME_MAX || sampleRate <= 0) return nullptr;
    std::filesystem::path temporary;
    const int fd = CreateTemporary(target.parent_path(), temporary);
    if (fd < 0) return nullptr;
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
    if (!file) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return nullptr;
    }
    return std::unique_ptr<AiffWriter>(new AiffWriter(target, std::move(temporary), fd, file));
}

AiffWriter::AiffWriter(std::filesystem::path target, std::filesystem::path temporary, int fd,
                       SNDFILE* file)
    : target_(std::move(target)), temporary_(std::move(temporary)), fd_(fd), file_(file) {}

AiffWriter::~AiffWriter() {
    if (!done_) Discard();
}

bool AiffWriter::Accept(const std::int16_t* samples, std::size_t count) {
    if (!failed_ && sf_write_short(file_, samples, static_cast<sf_count_t>(count)) != sf_count_t(count))
        failed_ = true;
    return !failed_;
}

bool AiffWriter::Commit() {
    if (done_) return false;
    if (failed_) {
        Discard();
        return false;
    }
    bool closed = sf_close(file_) == 0;
    file_ = nullptr;
    closed = ::fsync(fd_) == 0 && closed;
    closed = ::close(fd_) == 0 && closed;
    fd_ = -1;
    done_ = true;
    if (closed && MoveWithoutReplacing(temporary_, target_)) return true;
    ::unlink(temporary_.c_str());
    return false;
}

void AiffWriter::Discard() {
    if (file_) sf_close(file_);
    file_ = nullptr;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    ::unlink(temporary_.c_str());
    done_ = true;
}
