// The settings store against real files in the test's private configuration folder.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include <QTemporaryDir>

#include "PrefClass.h"
#include "Speech.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;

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
    EXPECT_EQ(PathOf(store->mSaveFolder), "<nil>");  // longer than any path that can be opened
    EXPECT_EQ(fs::file_size(SettingsFile()), huge.size());
}

namespace {

// Runs the body in a child process and gives what it returns; nullopt when the child failed.
std::optional<std::string> InChildProcess(const std::function<std::string()>& body) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        const std::string result = body();
        const bool sent = ::write(pipeEnds[1], result.data(), result.size()) == static_cast<ssize_t>(result.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    std::string result;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) result.append(buffer, got);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (child < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return result;
}

long PeakResidentKilobytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

// A start must not take a huge settings file into memory: only the first line is wanted.
TEST(PrefClass, AHugeSettingsFileIsNotReadWhole) {
    WriteAll(SettingsFile(), "/");
    fs::resize_file(SettingsFile(), 200 * 1024 * 1024);  // sparse: no disk space taken
    const auto grown = InChildProcess([] {
        const long before = PeakResidentKilobytes();
        auto store = NewStore();
        return std::to_string(PeakResidentKilobytes() - before) + " " + PathOf(store->mSaveFolder);
    });
    ASSERT_TRUE(grown);
    std::istringstream words(*grown);
    long kilobytes = 0;
    std::string saveFolder;
    words >> kilobytes >> saveFolder;
    EXPECT_LT(kilobytes, 20 * 1024);
    EXPECT_EQ(saveFolder, "<nil>");
    fs::remove(SettingsFile());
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
    const auto write = store->WriteData();  // the folder still can't be made: nothing written, the value holds
    EXPECT_FALSE(write.written);
    EXPECT_NE(write.reason, "");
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

// Every folder name a line can hold reads back unchanged; one that it cannot hold is not written.
TEST(PrefClass, SaveFoldersWithLineEndCharacters) {
    struct Case {
        const char* name;
        std::string folderName;
        bool kept;
    };
    const Case cases[] = {
        {"CR inside", "a\rb", true},
        {"CR first", "\rb", true},
        {"two CRs inside", "a\r\rb", true},
        {"LF inside", "a\nb", false},
        {"CR LF inside", "a\r\nb", false},
        {"CR at the end", "a\r", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = fs::path(std::getenv("HOME")) / c.folderName;
        fs::create_directories(folder);
        WriteAll(SettingsFile(), "/tmp\n");
        auto store = NewStore();
        store->mSaveFolder = PathToFolderItemMBS(folder.string());
        const auto write = store->WriteData();
        EXPECT_EQ(write.written, c.kept);
        if (c.kept) {
            EXPECT_EQ(ReadAll(SettingsFile()), folder.string() + "\n");
            EXPECT_EQ(PathOf(NewStore()->mSaveFolder), folder.string());
        } else {
            EXPECT_NE(write.reason, "");
            EXPECT_EQ(ReadAll(SettingsFile()), "/tmp\n");
        }
    }
}

TEST(PrefClass, AFolderWhereTheFileShouldBeIsToldAndWritesNothing) {
    auto store = NewStore();
    fs::remove(SettingsFile());
    fs::create_directory(SettingsFile());
    store->mSaveFolder = PathToFolderItemMBS("/tmp");
    const auto write = store->WriteData();
    EXPECT_FALSE(write.written);
    EXPECT_EQ(write.file, SettingsFile().string());
    EXPECT_EQ(write.reason, "Is a directory");
    EXPECT_TRUE(fs::is_directory(SettingsFile()));
    fs::remove(SettingsFile());
}

// The file's permissions as an ordinary user meets them (root reads and writes any file, so as
// root the save runs in a child process under an unprivileged user). A file of the user's own is
// made readable and writable by its owner, its other bits kept, so the next start reads the folder
// back. A link is not followed: the save through it is refused and told, and the file it points to
// stays as it was.
TEST(PrefClass, ASaveLeavesAFileItsOwnerCanReadOrTellsWhyNot) {
    using enum fs::perms;
    struct Case {
        const char* name;
        fs::perms mode;
        bool link;            // the settings file is a link to a file of that mode
        fs::perms modeAfter;  // of the settings file, or of the file the link points to
        bool written;
    };
    const Case cases[] = {
        {"write-only", owner_write, false, owner_read | owner_write, true},
        {"no permission at all", none, false, owner_read | owner_write, true},
        {"readable by group and others only", group_read | others_read, false,
         owner_read | owner_write | group_read | others_read, true},
        {"link to a file without permission", none, true, none, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir config;
        const std::string configPath = config.path().toStdString();
        const fs::path file = fs::path(configPath) / "Ostrel Utilities" / "Quoravellian" / "Quoravellian.txt";
        const fs::path target = file.parent_path() / "Elsewhere.txt";
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(configPath.c_str(), kNobody, kNobody), 0);
        }
        const auto outcome = InChildProcess([&]() -> std::string {
            if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) return "no user";
            ::setenv("XDG_CONFIG_HOME", configPath.c_str(), 1);
            auto store = NewStore();
            if (c.link) {
                fs::rename(file, target);
                fs::create_symlink(target, file);
            }
            fs::permissions(c.link ? target : file, c.mode);
            store->mSaveFolder = PathToFolderItemMBS("/tmp");
            const auto write = store->WriteData();
            return (write.written ? "written|" : "not written|") + write.reason + "|" + PathOf(NewStore()->mSaveFolder);
        });
        ASSERT_TRUE(outcome);
        const fs::path written = c.link ? target : file;
        EXPECT_EQ(fs::status(written).permissions(), c.modeAfter);
        if (c.written) {
            EXPECT_EQ(*outcome, "written||/tmp");
            EXPECT_EQ(ReadAll(file), "/tmp\n");
        } else {
            EXPECT_TRUE(outcome->starts_with("not written|") && !outcome->starts_with("not written||")) << *outcome;
            EXPECT_TRUE(fs::is_symlink(file));
            fs::permissions(written, owner_read);
            EXPECT_EQ(ReadAll(written), Desktop().string() + "\n");
        }
    }
}

// Failures that only the disk shows: the settings folder on a tiny file system of its own, in a
// mount namespace of a child process (root only), either full or read-only.
TEST(PrefClass, WritesThatTheDiskRefusesAreToldAndKeepTheOldFile) {
    struct Case {
        const char* name;
        const char* mountOptions;
        bool fill;
        bool readOnly;
        bool withoutPermission;  // a file that its owner must first be allowed to write
        const char* reason;
    };
    const Case cases[] = {
        {"full disk", "size=16k", true, false, false, "No space left on device"},
        {"read-only file system", "size=16k", false, true, false, "is not writable"},
        {"read-only file system, file without permission", "size=16k", false, true, true,
         "could not be given permission to read and write it: Read-only file system"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(SettingsFolder());
        const auto outcome = InChildProcess([&c]() -> std::string {
            const std::string folder = SettingsFolder().string();
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", folder.c_str(), "tmpfs", 0, c.mountOptions) != 0)
                return "no mount";
            WriteAll(SettingsFile(), "/tmp\n");
            if (c.fill) {
                std::ofstream filler(SettingsFolder() / "filler", std::ios::binary);
                const std::string block(4096, 'f');
                for (int i = 0; i < 64 && filler; ++i) filler.write(block.data(), block.size()).flush();
            }
            if (c.withoutPermission) fs::permissions(SettingsFile(), fs::perms::none);
            if (c.readOnly && ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                return "no mount";
            auto store = NewStore();
            store->mSaveFolder = PathToFolderItemMBS("/" + std::string(3000, 'x'));
            const auto write = store->WriteData();
            return (write.written ? "written|" : "not written|") + write.reason + "|" + ReadAll(SettingsFile());
        });
        ASSERT_TRUE(outcome);
        if (*outcome == "no mount") GTEST_SKIP() << "needs root to mount a file system of its own";
        EXPECT_TRUE(outcome->starts_with("not written|")) << *outcome;
        EXPECT_NE(outcome->find(c.reason), std::string::npos) << *outcome;
        EXPECT_TRUE(outcome->ends_with("|/tmp\n")) << *outcome;
    }
}
