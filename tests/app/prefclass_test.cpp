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
#include "TestTranslation.h"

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

// What stands at the settings file's path when it is no plain file. Reading never waits (a FIFO
// has no writer), anything but a regular file counts as no settings file and stays in place, and a
// save over it is refused and told. A link to a regular file is followed: dotfiles are often links.
TEST(PrefClass, OnlyARegularFileIsReadOrReplaced) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;  // puts the entry at the settings file's path
        std::string saveFolder;                    // after a start
        const char* refusal;                       // of a save; nullptr when written
    };
    const fs::path elsewhere = ConfigHome() / "dotfiles" / "Quoravellian.txt";
    const auto fifo = [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); };
    const Case cases[] = {
        {"FIFO", fifo, Desktop().string(), "not an ordinary file"},
        {"link to a FIFO",
         [&](const fs::path& path) {
             fifo(elsewhere);
             fs::create_symlink(elsewhere, path);
         },
         Desktop().string(), "not an ordinary file"},
        {"link to a regular file",
         [&](const fs::path& path) {
             WriteAll(elsewhere, "/tmp\n");
             fs::create_symlink(elsewhere, path);
         },
         "/tmp", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(ConfigHome());
        fs::create_directories(SettingsFolder());
        fs::create_directories(elsewhere.parent_path());
        c.make(SettingsFile());
        const auto kind = fs::status(SettingsFile()).type();
        const auto outcome = InChildProcess([] {
            ::alarm(10);  // a read that waits for a writer ends the child, and the check fails
            auto store = NewStore();
            const std::string started = PathOf(store->mSaveFolder);
            store->mSaveFolder = PathToFolderItemMBS(std::getenv("HOME"));
            const auto write = store->WriteData();
            return started + "|" + (write.written ? "written|" : "not written|") + write.reason;
        });
        ASSERT_TRUE(outcome) << "the start or the save did not end";
        EXPECT_TRUE(outcome->starts_with(c.saveFolder + "|")) << *outcome;
        EXPECT_EQ(fs::status(SettingsFile()).type(), kind);
        if (c.refusal) {
            EXPECT_NE(outcome->find("|not written|"), std::string::npos) << *outcome;
            EXPECT_NE(outcome->find(c.refusal), std::string::npos) << *outcome;
        } else {
            EXPECT_TRUE(outcome->ends_with("|written|")) << *outcome;
            EXPECT_TRUE(fs::is_symlink(SettingsFile()));
            EXPECT_EQ(ReadAll(elsewhere), std::string(std::getenv("HOME")) + "\n");
        }
    }
}

// The file's permissions as an ordinary user meets them (root reads and writes any file, so as
// root the save runs in a child process under an unprivileged user). A file its owner may read but
// not write is kept so by choice: the save is refused and told. One its owner may not read would
// never be read back: a file of the user's own with no other name is made readable and writable
// by its owner, its other bits kept; a link, or a file with another name, is left as it is (a
// change would reach the other name too), and the save is refused and told.
TEST(PrefClass, ASaveLeavesAFileItsOwnerCanReadOrTellsWhyNot) {
    using enum fs::perms;
    enum Name { Alone, SymbolicLink, HardLink };  // the settings file, or its second name
    struct Case {
        const char* name;
        fs::perms mode;
        Name name2;
        fs::perms modeAfter;  // of the file, reached through the settings file's path
        const char* reason;   // in the refusal; nullptr when the save is written
    };
    const Case cases[] = {
        {"write-only", owner_write, Alone, owner_read | owner_write, nullptr},
        {"no permission at all", none, Alone, owner_read | owner_write, nullptr},
        {"readable by group and others only", group_read | others_read, Alone,
         owner_read | owner_write | group_read | others_read, nullptr},
        {"read-only for all, 0444", owner_read | group_read | others_read, Alone,
         owner_read | group_read | others_read, "read-only"},
        {"read-only for its owner, 0400", owner_read, Alone, owner_read, "read-only"},
        {"read-only, reached by a link", owner_read, SymbolicLink, owner_read, "read-only"},
        {"link to a file without permission", none, SymbolicLink, none, "its owner may not read it"},
        {"without permission, with another name", none, HardLink, none, "its owner may not read it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir config;
        const std::string configPath = config.path().toStdString();
        const fs::path file = fs::path(configPath) / "Ostrel Utilities" / "Quoravellian" / "Quoravellian.txt";
        const fs::path other = fs::path(configPath) / "other";
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(configPath.c_str(), kNobody, kNobody), 0);
        }
        const auto outcome = InChildProcess([&]() -> std::string {
            if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) return "no user";
            ::setenv("XDG_CONFIG_HOME", configPath.c_str(), 1);
            auto store = NewStore();
            if (c.name2 == SymbolicLink) {
                fs::rename(file, other);
                fs::create_symlink(other, file);
            } else if (c.name2 == HardLink) {
                fs::create_hard_link(file, other);
            }
            fs::permissions(file, c.mode);
            store->mSaveFolder = PathToFolderItemMBS("/tmp");
            const auto write = store->WriteData();
            return (write.written ? "written|" : "not written|") + write.reason + "|" + PathOf(NewStore()->mSaveFolder);
        });
        ASSERT_TRUE(outcome);
        EXPECT_EQ(fs::status(file).permissions(), c.modeAfter);
        if (c.name2 != Alone) {
            EXPECT_EQ(fs::status(other).permissions(), c.modeAfter);
        }
        EXPECT_EQ(fs::is_symlink(file), c.name2 == SymbolicLink);
        if (!c.reason) {
            EXPECT_EQ(*outcome, "written||/tmp");
            EXPECT_EQ(ReadAll(file), "/tmp\n");
            continue;
        }
        EXPECT_TRUE(outcome->starts_with("not written|")) << *outcome;
        EXPECT_NE(outcome->find(c.reason), std::string::npos) << *outcome;
        fs::permissions(file, owner_read);
        EXPECT_EQ(ReadAll(file), Desktop().string() + "\n");
        if (c.name2 != Alone) {
            EXPECT_EQ(ReadAll(other), Desktop().string() + "\n");
        }
    }
}

// Why a settings file is left as it is reaches the user in their language. The decisions go by the
// file's mode, not by what this user may do, so they hold for root as well.
TEST(PrefClass, WhyTheFileIsLeftAloneIsToldInTheUsersLanguage) {
    QTemporaryDir folder;
    const QString ts = folder.filePath("quoravellian_de.ts");
    std::ofstream(ts.toStdString()) << R"(<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS><TS version="2.1" language="de_DE"><context><name>Quoravellian</name>
<message><source>Localize.kReasonNotAnOrdinaryFile</source><translation>keine gewöhnliche Datei</translation></message>
<message><source>Localize.kReasonReadOnlyFile</source><translation>schreibgeschützt</translation></message>
<message><source>Localize.kReasonUnreadableLeftAlone</source><translation>unlesbar und verknüpft</translation></message>
</context></TS>
)";
    TestTranslation german(ts, "de");
    ASSERT_EQ(german.Error(), "");
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* reason;
    };
    const Case cases[] = {
        {"FIFO",
         [] {
             fs::remove(SettingsFile());
             ASSERT_EQ(::mkfifo(SettingsFile().c_str(), 0600), 0);
         },
         "keine gewöhnliche Datei"},
        {"read-only", [] { fs::permissions(SettingsFile(), fs::perms::owner_read); }, "schreibgeschützt"},
        {"unreadable with another name",
         [] {
             fs::create_hard_link(SettingsFile(), SettingsFolder() / "other");
             fs::permissions(SettingsFile(), fs::perms::none);
         },
         "unlesbar und verknüpft"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(SettingsFolder());
        auto store = NewStore();
        c.make();
        store->mSaveFolder = PathToFolderItemMBS("/tmp");
        EXPECT_EQ(store->WriteData().reason, c.reason);
    }
    fs::remove_all(SettingsFolder());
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
