// Folders that refuse a recording the ways a user's disk can: full, read-only, or closed to
// writing or looking in. Each undoes itself when destroyed.
#pragma once

#include <linux/capability.h>

#include <filesystem>

// A tmpfs mounted on the folder, which must exist. Mounting needs root: Mounted() tells whether it
// worked, so a test can skip when it did not.
class TmpfsMount {
public:
    TmpfsMount(std::filesystem::path folder, const char* options, bool readOnly);
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;
    bool Mounted() const { return mounted_; }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
};

// Root passes every permission check on files. While this lives, the calling thread (the one that
// looks for a free name and creates the file) gives that up, so permission bits apply to it too.
// Capabilities belong to each thread: other threads keep theirs.
class PermissionChecksApply {
public:
    PermissionChecksApply();
    ~PermissionChecksApply();
    PermissionChecksApply(const PermissionChecksApply&) = delete;
    PermissionChecksApply& operator=(const PermissionChecksApply&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[_LINUX_CAPABILITY_U32S_3]{};
};
