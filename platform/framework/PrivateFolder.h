// Folders that only this user can enter, for what other users must neither reach nor fake: the
// single-instance socket and the speaking marks.
#pragma once

#include <string>

// The folder at that absolute path, made with mode 0700 when missing; "" unless it then is a
// real directory (no symbolic link) owned by this user, with no permission for group or others.
std::string _PrivateFolder(std::string path);
// The user's private runtime folder: XDG_RUNTIME_DIR when it is private, else
// "<the program's file-name stem>-<uid>" in the temporary folder (TMPDIR, or /tmp); "" when
// neither is.
std::string _PrivateRuntimeFolder();
