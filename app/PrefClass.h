// The settings store: the save folder, kept across runs as the one line of the settings file
// "Quoravellian.txt" in "Ostrel Utilities/Quoravellian" below the user's configuration folder.
#pragma once

#include "Framework.h"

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
    // Writes the save folder's path as the file's one line. Never called while it is nil.
    virtual void WriteData();
};

void _RegisterPrefClass();
