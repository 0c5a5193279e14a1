#include "SpeakingMark.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "PrivateFolder.h"
#include "Runtime.h"

namespace {

constexpr const char* kMarkPrefix = "speaking-";

// The marks' folder in the user's private runtime folder, so that no other user can fake a mark
// or take one away; "" when there is no such folder.
std::string MarkFolder() {
    const std::string runtime = _PrivateRuntimeFolder();
    return runtime.empty() ? std::string() : _PrivateFolder(runtime + "/" + RuntimeProgramIdentity().fileStem + "-speech");
}

}  // namespace

SpeakingMark::SpeakingMark() {
    const std::string folder = MarkFolder();
    if (folder.empty()) return;
    std::string pending = folder + "/.new-XXXXXX";
    fd_ = ::mkostemp(pending.data(), O_CLOEXEC);
    if (fd_ < 0) return;
    // Locked before it becomes visible, so no reader ever takes a fresh mark for a stale one.
    ::flock(fd_, LOCK_EX);
    path_ = folder + "/" + kMarkPrefix + pending.substr(pending.size() - 6);
    if (::rename(pending.c_str(), path_.c_str()) != 0) {
        ::unlink(pending.c_str());
        path_.clear();
    }
}

SpeakingMark::~SpeakingMark() {
    if (!path_.empty()) ::unlink(path_.c_str());
    if (fd_ >= 0) ::close(fd_);
}

namespace {

// Whether a process still holds the mark; one whose process has ended is removed. Only a regular
// file is a mark, and it is opened without blocking, since a FIFO would wait for a writer for good.
bool MarkIsHeld(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    bool held = false;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0) ::unlink(path.c_str());  // its process has ended
        else held = errno == EWOULDBLOCK;
    }
    ::close(fd);
    return held;
}

}  // namespace

bool AnySpeakingMark() {
    const std::string folder = MarkFolder();
    if (folder.empty()) return false;
    DIR* directory = ::opendir(folder.c_str());
    if (!directory) return false;
    bool speaking = false;
    while (const dirent* entry = ::readdir(directory)) {
        if (std::strncmp(entry->d_name, kMarkPrefix, std::strlen(kMarkPrefix)) != 0) continue;
        if (MarkIsHeld(folder + "/" + entry->d_name)) speaking = true;
    }
    ::closedir(directory);
    return speaking;
}
