// The settings store against real files in the test's private configuration folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "PrefClass.h"
#include "Speech.h"

namespace fs = std::filesystem;

namespace {

fs::path ConfigHome() { return std::getenv("XDG_CONFIG_HOME"); }
fs::path SettingsFolder() { return ConfigHome() / "Ostrel Utilities" / "Quoravellian"; }
fs::path SettingsFile() { return SettingsFolder() / "Quoravellian.txt"; }
fs::path Desktop() { return fs::path(std::getenv("HOME")) / "Desktop"; }

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteAll(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::shared_ptr<PrefClass> NewStore() {
    auto store = std::make_shared<PrefClass>();
    store->Constructor();
    return store;
}

std::string PathOf(const FolderItemRef& item) { return item ? item->UnixpathMBS() : "<nil>"; }

}  // namespace

TEST(PrefClass, FirstStartCreatesTheFoldersAndWritesTheDesktop) {
    ASSERT_FALSE(fs::exists(ConfigHome() / "Ostrel Utilities"));
    auto store = NewStore();
    EXPECT_EQ(PathOf(store->mSaveFolder), Desktop().string());
    EXPECT_TRUE(fs::is_directory(SettingsFolder()));
    EXPECT_EQ(ReadAll(SettingsFile()), Desktop().string() + "\n");
}

TEST(PrefClass, MissingConfigHomeIsCreatedToo) {
    fs::remove_all(ConfigHome());
    auto store = NewStore();
    EXPECT_EQ(ReadAll(SettingsFile()), Desktop().string() + "\n");
}

TEST(PrefClass, ALaterStartReadsTheFirstLineAndLeavesTheFileAlone) {
    fs::path music = fs::path(std::getenv("HOME")) / "Music";
    fs::create_directories(music);
    const std::string content = music.string() + "\nsecond line\nthird\n";
    WriteAll(SettingsFile(), content);
    auto before = fs::last_write_time(SettingsFile());

    auto store = NewStore();
    EXPECT_EQ(PathOf(store->mSaveFolder), music.string());
    EXPECT_EQ(ReadAll(SettingsFile()), content);
    EXPECT_EQ(fs::last_write_time(SettingsFile()), before);
}

// What the first line gives when it names no existing folder: the conversion's result, never the
// Desktop, and the file is not rewritten.
TEST(PrefClass, FirstLinesThatNameNoFolder) {
    struct Case {
        const char* name;
        std::string content;
        std::string expected;  // the save folder's path, or "<nil>"
        bool exists;
    };
    const fs::path gone = fs::path(std::getenv("HOME")) / "Deleted Since";
    const Case cases[] = {
        {"deleted folder", gone.string() + "\n", gone.string(), false},
        {"empty file", "", "<nil>", false},
        {"empty first line", "\n/tmp\n", "<nil>", false},
        {"blanks around the path", " /tmp \n", "<nil>", false},
        {"relative text", "Music\n", "<nil>", false},
        {"CRLF ending", "/tmp\r\n", "/tmp", true},
        {"no line ending", "/tmp", "/tmp", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(SettingsFile(), c.content);
        auto store = NewStore();
        EXPECT_EQ(PathOf(store->mSaveFolder), c.expected);
        if (store->mSaveFolder) {
            EXPECT_EQ(store->mSaveFolder->Exists(), c.exists);
        }
        EXPECT_EQ(ReadAll(SettingsFile()), c.content);
    }
}

TEST(PrefClass, BinaryAndHugeFilesAreReadWithoutHarm) {
    std::string binary("\x00\xff\xfe/\x01\x80", 6);
    WriteAll(SettingsFile(), binary);
    EXPECT_EQ(PathOf(NewStore()->mSaveFolder), "<nil>");
    EXPECT_EQ(ReadAll(SettingsFile()), binary);

    std::string huge(10 * 1024 * 1024, 'x');
    huge[0] = '/';
    WriteAll(SettingsFile(), huge);
    auto store = NewStore();
    ASSERT_TRUE(store->mSaveFolder);
    EXPECT_FALSE(store->mSaveFolder->Exists());
    EXPECT_EQ(fs::file_size(SettingsFile()), huge.size());
}

TEST(PrefClass, ASettingsFileThatCannotBeOpenedKeepsTheDesktop) {
    fs::create_directories(SettingsFile());  // a folder where the file should be
    auto store = NewStore();
    EXPECT_EQ(PathOf(store->mSaveFolder), Desktop().string());
    EXPECT_TRUE(fs::is_directory(SettingsFile()));
}

TEST(PrefClass, ASettingsFolderThatCannotBeCreatedWritesNothing) {
    WriteAll(ConfigHome() / "Ostrel Utilities", "a file in the way");
    auto store = NewStore();
    EXPECT_EQ(PathOf(store->mSaveFolder), Desktop().string());
    EXPECT_EQ(ReadAll(ConfigHome() / "Ostrel Utilities"), "a file in the way");

    store->mSaveFolder = PathToFolderItemMBS("/tmp");
    store->WriteData();  // the folder still can't be made: nothing written, the value holds
    EXPECT_EQ(PathOf(store->mSaveFolder), "/tmp");
}

TEST(PrefClass, WriteDataReplacesTheLineAndRecreatesDeletedFolders) {
    auto store = NewStore();
    fs::remove_all(ConfigHome() / "Ostrel Utilities");
    store->mSaveFolder = PathToFolderItemMBS("/tmp");
    store->WriteData();
    EXPECT_EQ(ReadAll(SettingsFile()), "/tmp\n");
    EXPECT_EQ(PathOf(NewStore()->mSaveFolder), "/tmp");
}

TEST(PrefClass, WriteDataLeavesNoTemporaryFilesBehind) {
    auto store = NewStore();
    store->mSaveFolder = PathToFolderItemMBS("/tmp");
    store->WriteData();
    int entries = 0;
    for ([[maybe_unused]] auto& entry : fs::directory_iterator(SettingsFolder())) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(PrefClass, PathsWithUnusualCharactersRoundTrip) {
    fs::path odd = fs::path(std::getenv("HOME")) / "Dossier é 音 #1";
    fs::create_directories(odd);
    auto store = NewStore();
    store->mSaveFolder = PathToFolderItemMBS(odd.string());
    store->WriteData();
    auto again = NewStore();
    ASSERT_TRUE(again->mSaveFolder);
    EXPECT_EQ(again->mSaveFolder->UnixpathMBS(), odd.string());
    EXPECT_TRUE(again->mSaveFolder->Exists());
}
