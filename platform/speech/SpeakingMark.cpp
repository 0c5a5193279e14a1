#include "SpeakingMark.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kMarkPrefix = "speaking-";

// The per-user folder of the marks, created when missing; "" when it is not safely ours.
std::string MarkFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string folder = runtime && runtime[0] == '/'
                                   ? std::string(runtime) + "/quoravellian-speech"
                                   : "/tmp/quoravellian-speech-" + std::to_string(::getuid());
    ::mkdir(folder.c_str(), 0700);
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid())
        return {};
    return folder;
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
