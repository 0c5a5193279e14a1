// The settings store: the save folder, kept across runs as the one line of the settings file
// "Quoravellian.txt" in "Ostrel Utilities/Quoravellian" below the user's configuration folder.
#pragma once

#include <string>
#include <string_view>

#include "Framework.h"

// What became of a write of the settings file.
struct SettingsWrite {
    bool written = false;
    std::string file;    // the settings file's path; "" when the platform gives none
    std::string reason;  // why it was not written, in plain words; "" when it was
};

class PrefClass : public Object {
    FRAMEWORK_CLASS("PrefClass")
public:
    // The save folder; may be nil, or name a folder that no longer exists.
    FolderItemRef mSaveFolder;

    // The Desktop, then whatever the settings file names (writing a fresh file when none exists).
    virtual void Constructor();
    // The settings folder, each missing level created on every call.
    virtual FolderItemRef GetPreferFolderItem();
    virtual void ReadData();
    // Writes the save folder's path as the file's one line, and tells whether it did. A file its
    // owner keeps read-only, or anything but a regular file, is left as it is and the save refused;
    // one its owner may not read is first given read and write for its owner. Never called while
    // the save folder is nil.
    virtual SettingsWrite WriteData();
};

// Why the path cannot be the settings file's one line and read back unchanged, in plain words;
// "" when it can.
std::string WhySaveFolderCannotBeKept(std::string_view path);

void _RegisterPrefClass();
