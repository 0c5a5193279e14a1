/*
 * Test helpers that undo themselves when destroyed: a tmpfs mount over a folder, and a thread that
 * gives up the capabilities that let root skip file permission checks.
 */
#include "RefusingFolders.h"

#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <utility>

TmpfsMount::TmpfsMount(std::filesystem::path folder, const char* options, bool readOnly)
    : folder_(std::move(folder)),
      mounted_(::mount("tmpfs", folder_.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, options) == 0) {}

TmpfsMount::~TmpfsMount() {
    // A detached unmount still succeeds while files under it are open.
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}

PermissionChecksApply::PermissionChecksApply() {
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct reduced[_LINUX_CAPABILITY_U32S_3];
    std::copy(std::begin(saved_), std::end(saved_), std::begin(reduced));
    // Only the effective set is cut, so the permitted set still allows the destructor to restore
    // the saved capabilities.
    for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        reduced[0].effective &= ~(1u << capability);
    ::syscall(SYS_capset, &header_, reduced);
}

PermissionChecksApply::~PermissionChecksApply() { ::syscall(SYS_capset, &header_, saved_); }
