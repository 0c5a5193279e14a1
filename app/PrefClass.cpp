#include "PrefClass.h"

#include <climits>
#include <filesystem>

#include "Localize.h"
#include "Speech.h"

namespace fs = std::filesystem;

namespace {
constexpr const char* kSettingsFileName = "Quoravellian.txt";
// No longer path can be opened, so a longer first line names no folder; and nothing past that
// bound is read, however big the file.
constexpr std::size_t kLongestPath = PATH_MAX - 1;
}  // namespace

std::string WhySaveFolderCannotBeKept(std::string_view path) {
    if (path.find('\n') != std::string_view::npos)
        return Localize::kReasonLineBreak("");
    if (path.ends_with('\r'))
        return Localize::kReasonCarriageReturn("");
    return {};
}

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

bool OwnerMay(fs::perms permissions, fs::perms which) {
    return (permissions & which) != fs::perms::none;
}

// A settings file its owner may not read would never be read back, so it is given read and write
// for its owner, its other bits kept. Only a file of this user's own with no other name, changed
// through a descriptor of its own: a link, another name or a file put at the path meanwhile is
// never reached. Gives why the file is left as it is, "" when it was repaired.
std::string GiveOwnerReadWrite(const FolderItem& file) {
    HeldEntry entry(file.NativePath());
    if (!entry.Held()) return {};  // gone meanwhile: the write makes a new one, or tells why not
    if (!entry.RegularFile() || !entry.OwnedByThisUser() || entry.LinkCount() != 1)
        return Localize::kReasonUnreadableLeftAlone("");
    std::error_code error;
    if (entry.SetPermissions(entry.Permissions() | fs::perms::owner_read | fs::perms::owner_write, error)) return {};
    return FillPlaceholders(Localize::kReasonNoPermissionGiven(""), {error.message()});
}

// Why a save must not replace what stands at the settings file's path (a link followed, as the
// write follows it); "" when it may, after a repair when one was needed. A file its owner may read
// but not write is kept so by choice.
std::string WhySettingsFileIsKept(const FolderItem& file) {
    const fs::file_status status = file.Status();
    if (!fs::exists(status) || fs::is_directory(status)) return {};  // the write makes it, or tells why not
    if (!fs::is_regular_file(status)) return Localize::kReasonNotAnOrdinaryFile("");
    if (!OwnerMay(status.permissions(), fs::perms::owner_read)) return GiveOwnerReadWrite(file);
    if (!OwnerMay(status.permissions(), fs::perms::owner_write)) return Localize::kReasonReadOnlyFile("");
    return {};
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
    const std::string line = stream->ReadLine(kLongestPath + 2);  // the path, then CR LF
    mSaveFolder = line.size() <= kLongestPath ? PathToFolderItemMBS(line) : nullptr;
    stream->Close();
}

SettingsWrite PrefClass::WriteData() {
    auto file = SettingsFile(*this);
    if (!file) return {false, {}, Localize::kReasonNoConfigurationFolder("")};
    SettingsWrite outcome{false, file->NativePath().string(), {}};
    if (!mSaveFolder) {
        outcome.reason = Localize::kReasonNoSaveFolder("");
        return outcome;
    }
    const std::string path = mSaveFolder->UnixpathMBS();
    outcome.reason = WhySaveFolderCannotBeKept(path);
    if (!outcome.reason.empty()) return outcome;
    outcome.reason = WhySettingsFileIsKept(*file);
    if (!outcome.reason.empty()) return outcome;
    auto stream = file->CreateTextFile();
    if (!stream) {
        outcome.reason = file->LastErrorText();
        return outcome;
    }
    stream->WriteLine(path);
    outcome.written = stream->Close();
    if (!outcome.written) outcome.reason = stream->ErrorText();
    return outcome;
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
