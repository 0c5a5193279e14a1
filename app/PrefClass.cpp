#include "PrefClass.h"

#include "Speech.h"

namespace {
constexpr const char* kSettingsFileName = "Quoravellian.txt";
}  // namespace

void PrefClass::Constructor() {
    mSaveFolder = SpecialFolder::Desktop();
    ReadData();
}

// A level the platform gives no item for ends the look-up with nil; the callers then skip their
// read or write and the save folder stays as it is.
FolderItemRef PrefClass::GetPreferFolderItem() {
    auto preferences = SpecialFolder::Preferences();
    if (!preferences) return nullptr;
    preferences->CreateAsFolder();
    auto maker = preferences->Child("Ostrel Utilities");
    if (!maker) return nullptr;
    maker->CreateAsFolder();
    auto folder = maker->Child("Quoravellian");
    if (!folder) return nullptr;
    folder->CreateAsFolder();
    return folder;
}

namespace {
FolderItemRef SettingsFile(PrefClass& store) {
    auto folder = store.GetPreferFolderItem();
    return folder ? folder->Child(kSettingsFileName) : nullptr;
}
}  // namespace

void PrefClass::ReadData() {
    auto file = SettingsFile(*this);
    if (!file) return;
    if (!file->Exists()) {
        WriteData();
        return;
    }
    auto stream = file->OpenAsTextFile();
    if (!stream) return;
    mSaveFolder = PathToFolderItemMBS(stream->ReadLine());
    stream->Close();
}

void PrefClass::WriteData() {
    auto file = SettingsFile(*this);
    if (!file || !mSaveFolder) return;
    auto stream = file->CreateTextFile();
    if (!stream) return;
    stream->WriteLine(mSaveFolder->UnixpathMBS());
    stream->Close();
}

void _RegisterPrefClass() {
    RuntimeRegisterClass({"PrefClass", "Object",
                          {_PublicMethod("Constructor"),
                           _PublicMethod("GetPreferFolderItem"),
                           _PublicMethod("ReadData"),
                           _PublicMethod("WriteData"),
                           _PublicProperty("mSaveFolder", "FolderItem")},
                          {}});
}
