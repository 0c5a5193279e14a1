#include "SpeakingMark.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "PrivateFolder.h"

namespace {

constexpr const char* kMarkPrefix = "speaking-";

// The marks' folder in the user's private runtime folder, so that no other user can fake a mark
// or take one away; "" when there is no such folder.
std::string MarkFolder() {
    const std::string runtime = _PrivateRuntimeFolder();
    return runtime.empty() ? std::string() : _PrivateFolder(runtime + "/quoravellian-speech");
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

bool AnySpeakingMark() {
    const std::string folder = MarkFolder();
    if (folder.empty()) return false;
    DIR* directory = ::opendir(folder.c_str());
    if (!directory) return false;
    bool speaking = false;
    while (const dirent* entry = ::readdir(directory)) {
        if (std::strncmp(entry->d_name, kMarkPrefix, std::strlen(kMarkPrefix)) != 0) continue;
        const std::string path = folder + "/" + entry->d_name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0) ::unlink(path.c_str());  // its process has ended
        else if (errno == EWOULDBLOCK) speaking = true;
        ::close(fd);
    }
    ::closedir(directory);
    return speaking;
}
