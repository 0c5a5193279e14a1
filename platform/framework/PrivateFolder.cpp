/*
 * Makes or checks folders that only the current user may enter, and picks the runtime folder from
 * the environment, falling back to a per-user folder under the temporary folder.
 */
#include "PrivateFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "Runtime.h"

namespace {

// An unset or relative variable gives "", which _PrivateFolder then refuses.
std::string AbsoluteFolderFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? value : "";
}

}  // namespace

std::string _PrivateFolder(std::string path) {
    // A trailing slash would make lstat follow a symbolic link.
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // "/tmp/x//" becomes "/tmp/x"; "/" is kept as it is.
    if (path.empty() || path.front() != '/') return {};
    ::mkdir(path.c_str(), 0700);
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() ||
        (status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return {};
    return path;
}

std::string _PrivateRuntimeFolder() {
    if (std::string runtime = _PrivateFolder(AbsoluteFolderFromEnvironment("XDG_RUNTIME_DIR")); !runtime.empty())
        return runtime;
    std::string temporary = AbsoluteFolderFromEnvironment("TMPDIR");
    if (temporary.empty()) temporary = "/tmp";
    // With fileStem "application" and effective uid 1000 and no TMPDIR, this is
    // "/tmp/application-1000".
    return _PrivateFolder(temporary + "/" + RuntimeProgramIdentity().fileStem + "-" + std::to_string(::geteuid()));
}
