#include "AiffWriter.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <random>
#include <string_view>
#include <utility>

#include "EngineLibraries.h"
#include "Runtime.h"

namespace {

constexpr std::string_view kTemporarySuffix = ".part";
constexpr std::size_t kRandomLetters = 6;
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// The error the last system call left; libsndfile may fail without one.
std::error_code SystemError() { return {errno != 0 ? errno : EIO, std::generic_category()}; }

std::string TemporaryPrefix() { return "." + RuntimeProgramIdentity().fileStem + "-"; }

bool IsTemporaryName(std::string_view name) {
    const std::string prefix = TemporaryPrefix();
    if (name.size() != prefix.size() + kRandomLetters + kTemporarySuffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(kTemporarySuffix))
        return false;
    const std::string_view letters = name.substr(prefix.size(), kRandomLetters);
    return letters.find_first_not_of(kLetters) == std::string_view::npos;
}

std::string RandomTemporaryName() {
    static thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string name = TemporaryPrefix();
    for (std::size_t i = 0; i < kRandomLetters; ++i) name += kLetters[pick(random)];
    return name + std::string(kTemporarySuffix);
}

// Whether the name in the folder still leads to the open file itself.
bool StillNamed(int folder, const char* name, int fd) {
    struct stat opened, named;
    return ::fstat(fd, &opened) == 0 && ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Removes the temporary files of writers that were killed: those nobody holds locked. A file being
// written stays, whichever process writes it.
void RemoveLeftTemporaries(int folder) {
    const int listingFd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listingFd < 0) return;
    DIR* listing = ::fdopendir(listingFd);
    if (!listing) {
        ::close(listingFd);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        if (!IsTemporaryName(entry->d_name)) continue;
        const int fd = ::openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat status;
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            StillNamed(folder, entry->d_name, fd))
            ::unlinkat(folder, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(listing);
}

// Creates a new temporary file in the folder and locks it. Another process's cleanup may take the
// fresh file for a left one before it is locked, so it is kept only when locked with its name still
// leading to it; else another name is tried.
int CreateTemporary(int folder, std::string& name, std::error_code& error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = RandomTemporaryName();
        const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            error = SystemError();
            return -1;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(folder, name.c_str(), fd)) return fd;
        ::close(fd);  // the cleanup that holds it removes it
    }
    error = std::make_error_code(std::errc::file_exists);
    return -1;
}

// Moves the file to the target name unless something exists there.
bool MoveWithoutReplacing(int folder, const std::string& from, const std::string& to) {
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // File systems without that rename: a hard link fails just as surely on an existing name.
    if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0) return false;
    ::unlinkat(folder, from.c_str(), 0);
    return true;
}

}  // namespace

std::unique_ptr<AiffWriter> AiffWriter::Create(const std::filesystem::path& target, int sampleRate,
                                               std::error_code& error) {
    error.clear();
    if (target.filename().native().size() > NAME_MAX)
        error = std::make_error_code(std::errc::filename_too_long);
    if (sampleRate <= 0) error = std::make_error_code(std::errc::invalid_argument);
    if (!Sndfile()) error = std::make_error_code(std::errc::not_supported);
    if (error) return nullptr;
    const int folder = ::open(target.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        error = SystemError();
        return nullptr;
    }
    RemoveLeftTemporaries(folder);
    std::string temporary;
    const int fd = CreateTemporary(folder, temporary, error);
    if (fd < 0) {
        ::close(folder);
        return nullptr;
    }
    std::unique_ptr<AiffWriter> writer(
        new AiffWriter(folder, target.filename().string(), std::move(temporary), fd));
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
    errno = 0;
    writer->file_ = Sndfile()->OpenFd(fd, SFM_WRITE, &info, SF_FALSE);
    if (!writer->file_) {
        error = SystemError();
        return nullptr;
    }
    return writer;
}

AiffWriter::AiffWriter(int folder, std::string target, std::string temporary, int fd)
    : folder_(folder), target_(std::move(target)), temporary_(std::move(temporary)), fd_(fd) {}

AiffWriter::~AiffWriter() {
    if (!done_) Close(false);
}

void AiffWriter::Fail() {
    if (!error_) error_ = SystemError();
}

bool AiffWriter::Accept(const std::int16_t* samples, std::size_t count) {
    if (error_) return false;
    errno = 0;
    if (Sndfile()->WriteShort(file_, samples, static_cast<sf_count_t>(count)) != sf_count_t(count)) Fail();
    return !error_;
}

std::error_code AiffWriter::Commit() {
    if (done_) return std::make_error_code(std::errc::bad_file_descriptor);
    errno = 0;
    if (!error_ && Sndfile()->Close(std::exchange(file_, nullptr)) != 0) Fail();
    if (!error_ && ::fsync(fd_) != 0) Fail();
    if (!error_ && !MoveWithoutReplacing(folder_, temporary_, target_)) Fail();
    Close(!error_);
    return error_;
}

// The temporary file goes before its lock does, so no cleanup ever sees it unlocked.
void AiffWriter::Close(bool moved) {
    if (file_) Sndfile()->Close(std::exchange(file_, nullptr));
    if (!moved) ::unlinkat(folder_, temporary_.c_str(), 0);
    ::close(fd_);
    ::close(folder_);
    done_ = true;
}
