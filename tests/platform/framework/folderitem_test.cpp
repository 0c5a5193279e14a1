/*
 * Checks FolderItem and its text streams, HeldEntry, the special folders and the bundle Resources
 * folder. Each test works in a fresh temporary directory that the fixture owns and removes. The
 * fixture's helpers build paths inside that directory, write and read raw bytes directly, and read
 * lines back through OpenAsTextFile, so each test compares the framework's view with the bytes on
 * disk. Calls that must not block, or that need an ordinary user's rights, run in a forked child,
 * and the answer comes back in the child's exit status.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "Application.h"
#include "FolderItem.h"
#include "Picture.h"

namespace fs = std::filesystem;

namespace {

class FolderItemTest : public ::testing::Test {
protected:
    // Makes a new FolderItem for the temporary directory on each call, so no change to one item
    // carries over to the next call.
    FolderItemRef Folder() const { return std::make_shared<FolderItem>(fs::path(dir_.path().toStdString())); }
    fs::path PathOf(const std::string& name) const { return fs::path(dir_.path().toStdString()) / name; }

    void WriteFile(const std::string& name, const std::string& bytes) const {
        // Bytes are written in binary mode, unchanged, so CR and NUL reach the file exactly as
        // given.
        std::ofstream(PathOf(name), std::ios::binary) << bytes;
    }
    std::string ReadFile(const std::string& name) const {
        std::ifstream in(PathOf(name), std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }
    // How many streams CreateTextFile gives on the file (0 or 1; -1 when the child failed) to a
    // user who is not root: root writes any file, so the attempt runs in a child process under an
    // unprivileged user id when the test runs as root.
    int StreamsGivenToAnOrdinaryUser(const std::string& name) const {
        const pid_t child = ::fork();
        // The child ends with _exit, which skips the static destructors and exit handlers it
        // shares with the parent. Its exit code carries the answer.
        if (child == 0) {
            // Exit code 3 tells the parent that dropping root failed. The group is set before the
            // user, because after setuid the process could no longer change its group.
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
            auto out = Need(Folder()->Child(name)).CreateTextFile();
            if (out) out->WriteLine("new line");
            ::_exit(out ? 1 : 0);
        }
        int status = 0;
        // Exit code 2 or 3, a signal, a failed fork or a failed wait all become -1, which matches
        // neither expected value, 0 or 1.
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
            return -1;
        return WEXITSTATUS(status);
    }
    std::vector<std::string> ReadLines(const std::string& name) const {
        auto stream = Need(Folder()->Child(name)).OpenAsTextFile();
        std::vector<std::string> lines;
        while (stream && !stream->AtEnd()) lines.push_back(stream->ReadLine());
        return lines;
    }

    // QTemporaryDir creates the directory when it is constructed and deletes it with its contents
    // when the fixture is destroyed.
    QTemporaryDir dir_;
};

TEST_F(FolderItemTest, ChildIsAlwaysOneEntryInsideTheFolder) {
    using namespace std::string_literals;
    // The s suffix keeps the embedded NUL in "x\0y"; a plain literal would stop at the NUL and
    // pass just "x". Each name either reaches outside the folder, names the folder itself, or is
    // not a single entry.
    for (const std::string& name : {"a/b"s, ".."s, "."s, ""s, "x\0y"s, "/"s, "../etc"s, "a/"s})
        EXPECT_EQ(Folder()->Child(name), nullptr) << "name: " << name;

    auto child = Need(Folder()).Child("näme .txt");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->Name(), "näme .txt");
    EXPECT_EQ(child->NativePath(), PathOf("näme .txt"));
    // Child only builds the path; the entry need not exist.
    EXPECT_FALSE(child->Exists());
    EXPECT_EQ(Need(child->Parent()).NativePath(), Folder()->NativePath());
    EXPECT_EQ(Need(Folder()->Child("...")).Name(), "...");  // an ordinary name
}

TEST_F(FolderItemTest, PathsAreKeptNormalAndTheRootHasNoParent) {
    // The path is normalized lexically: "." is dropped, "a/.." cancels out and the trailing slash
    // goes, so "/tmp/./a/../b/" becomes "/tmp/b". The test creates neither a nor b.
    FolderItem item(fs::path("/tmp/./a/../b/"));
    EXPECT_EQ(item.NativePath(), fs::path("/tmp/b"));
    EXPECT_EQ(item.Name(), "b");
    FolderItem root(fs::path("/"));
    EXPECT_EQ(root.Parent(), nullptr);
    EXPECT_EQ(root.Name(), "");
    EXPECT_TRUE(root.Directory());
}

TEST_F(FolderItemTest, CreateAsFolderMakesOneLevelAndLeavesAnExistingFolderAlone) {
    auto folder = Need(Folder()).Child("made");
    folder->CreateAsFolder();
    EXPECT_TRUE(folder->Exists());
    EXPECT_TRUE(folder->Directory());
    WriteFile("made/kept.txt", "content");
    // A second call on a folder that already exists must not empty or replace it.
    folder->CreateAsFolder();
    EXPECT_EQ(ReadFile("made/kept.txt"), "content");

    // The parent "missing" does not exist, and the test expects no folder to be made, because only
    // one level is created.
    auto deep = Need(Folder()->Child("missing")).Child("deeper");
    deep->CreateAsFolder();
    EXPECT_FALSE(deep->Exists());
}

TEST_F(FolderItemTest, TextFileRoundTrip) {
    auto file = Need(Folder()).Child("settings.txt");
    auto out = file->CreateTextFile();
    ASSERT_NE(out, nullptr);
    out->WriteLine("/home/user/Desktop folder");
    // WriteLine adds "\n" after its text and Write adds nothing, so "日本語 " and "end" join into one
    // line.
    out->WriteLine("");
    out->Write("日本語 ");
    out->WriteLine("end");
    out->Close();
    EXPECT_EQ(ReadFile("settings.txt"), "/home/user/Desktop folder\n\n日本語 end\n");

    auto in = file->OpenAsTextFile();
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->ReadLine(), "/home/user/Desktop folder");
    EXPECT_EQ(in->ReadLine(), "");
    EXPECT_EQ(in->ReadLine(), "日本語 end");
    EXPECT_TRUE(in->AtEnd());
    // Past the end, ReadLine gives "" rather than failing, and it does the same after Close.
    EXPECT_EQ(in->ReadLine(), "");
    in->Close();
    EXPECT_EQ(in->ReadLine(), "");
}

// A line ends at LF, with a CR right before it; any other CR belongs to the line, so that every
// line WriteLine writes reads back unchanged.
TEST_F(FolderItemTest, ReadLineEndsLinesAtLfAndCrlfOnly) {
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> lines;
    };
    // For example, "mixed" splits at "\r\n", keeps the CR in "two\rthree", and "\n\r\n" gives one
    // empty line. In "CR before CRLF", the first CR stays because only the CR right before the LF
    // belongs to the line end.
    const Case cases[] = {
        {"lone CR inside a line", "a\rb\n", {"a\rb"}},
        {"CRLF", "a\r\nb", {"a", "b"}},
        {"CR before CRLF", "a\r\r\n", {"a\r"}},
        {"CR at the end of the file", "only\r", {"only\r"}},
        {"mixed", "one\r\ntwo\rthree\n\r\nlast", {"one", "two\rthree", "", "last"}},
        {"empty file", "", {}},
    };
    for (const auto& c : cases) {
        WriteFile("lines.txt", c.content);
        // The same file name is rewritten for each case, so each case reads only its own content.
        EXPECT_EQ(ReadLines("lines.txt"), c.lines) << c.name;
    }
}

TEST_F(FolderItemTest, ABoundedReadLineReadsNoFurther) {
    WriteFile("lines.txt", "abcdef\nab\r\nxy");
    auto stream = Need(Folder()->Child("lines.txt")).OpenAsTextFile();
    // The bound stops the read after that many bytes, and the next ReadLine returns the rest of
    // the line.
    EXPECT_EQ(stream->ReadLine(3), "abc");
    EXPECT_EQ(stream->ReadLine(), "def");
    EXPECT_EQ(stream->ReadLine(4), "ab");  // the line end is among the four bytes
    EXPECT_EQ(stream->ReadLine(100), "xy");
    EXPECT_TRUE(stream->AtEnd());
}

TEST_F(FolderItemTest, ReadLineCopesWithBinaryContentAndAHugeLine) {
    std::string binary;
    // Each byte value from 0 to 255 appears 16 times, LF and CR included.
    for (int i = 0; i < 4096; ++i) binary += static_cast<char>(i % 256);
    WriteFile("binary.bin", binary);
    std::string joined;
    for (const auto& line : ReadLines("binary.bin")) joined += line;
    // 4096 bytes make 16 runs of 256. Each LF ends a line and is dropped, while each CR is
    // followed by byte 14, not LF, and so stays: 4096 - 16 = 4080.
    EXPECT_EQ(joined.size(), binary.size() - 16);  // each 256-byte run holds one LF, and a lone CR
    // NUL bytes are kept inside lines, not taken as the end of the text.
    EXPECT_NE(joined.find(std::string("\0\1\2", 3)), std::string::npos);

    // A 10 MiB line must come back whole, not cut at some buffer size.
    const std::string huge(10 * 1024 * 1024, 'x');
    WriteFile("huge.txt", huge + "\nnext");
    auto lines = ReadLines("huge.txt");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), huge.size());
    EXPECT_EQ(lines[1], "next");
}

TEST_F(FolderItemTest, OpenAsTextFileGivesNilForMissingFilesAndFolders) {
    EXPECT_EQ(Need(Folder()->Child("absent.txt")).OpenAsTextFile(), nullptr);
    // The folder itself is not a readable file.
    EXPECT_EQ(Folder()->OpenAsTextFile(), nullptr);
}

// Only a regular file is read, a link followed; nothing waits for a FIFO's writer (the child
// process is ended by its alarm when it does).
TEST_F(FolderItemTest, OpenAsTextFileReadsOnlyRegularFilesWithoutWaiting) {
    WriteFile("regular.txt", "line\n");
    // mkfifo needs no writer to exist, but a plain open for reading on a FIFO waits until a writer
    // appears.
    ASSERT_EQ(::mkfifo(PathOf("fifo").c_str(), 0600), 0);
    fs::create_symlink(PathOf("fifo"), PathOf("link to fifo"));
    fs::create_symlink(PathOf("regular.txt"), PathOf("link to regular"));
    struct Case {
        const char* name;
        bool opened;
    };
    for (const Case& c : {Case{"fifo", false}, Case{"link to fifo", false}, Case{"link to regular", true}}) {
        SCOPED_TRACE(c.name);
        // If OpenAsTextFile waits, SIGALRM ends the child after 10 seconds and WIFEXITED is false.
        // Exit code 0 means no stream, 1 means the regular line was read, and 2 means a stream
        // that read something else.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(10);
            auto stream = Need(Folder()->Child(c.name)).OpenAsTextFile();
            ::_exit(!stream ? 0 : stream->ReadLine() == "line" ? 1 : 2);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << "the open waited";
        EXPECT_EQ(WEXITSTATUS(status), c.opened ? 1 : 0);
    }
    // The FIFO is still a FIFO afterwards; the open attempts did not replace it.
    EXPECT_TRUE(fs::is_fifo(PathOf("fifo")));
}

// A held entry's permissions change through its own descriptor: whatever is put at its path
// afterwards, a link to another file above all, is never reached.
TEST_F(FolderItemTest, AHeldEntryChangesOnlyItself) {
    WriteFile("settings.txt", "line\n");
    WriteFile("canary.sh", "#!/bin/sh\n");
    // The file has no permissions when it is held, and the test expects HeldEntry to hold it
    // anyway and report that mode.
    fs::permissions(PathOf("settings.txt"), fs::perms::none);
    fs::permissions(PathOf("canary.sh"), fs::perms(0555));
    HeldEntry held(PathOf("settings.txt"));
    ASSERT_TRUE(held.Held()) << held.Error().message();
    EXPECT_TRUE(held.RegularFile());
    EXPECT_EQ(held.Permissions(), fs::perms::none);
    // The old path now names a link to canary.sh, while the held file lives on as moved.txt.
    fs::rename(PathOf("settings.txt"), PathOf("moved.txt"));
    fs::create_symlink(PathOf("canary.sh"), PathOf("settings.txt"));

    std::error_code error;
    EXPECT_TRUE(held.SetPermissions(fs::perms(0600), error)) << error.message();
    // The change lands on the held file under its new name, and the link's target keeps 0555.
    EXPECT_EQ(fs::status(PathOf("moved.txt")).permissions(), fs::perms(0600));
    EXPECT_EQ(fs::status(PathOf("canary.sh")).permissions(), fs::perms(0555));

    HeldEntry link(PathOf("settings.txt"));  // the link itself, not the file it points to
    ASSERT_TRUE(link.Held()) << link.Error().message();
    EXPECT_FALSE(link.RegularFile());
    // SetPermissions refuses an entry that is not a regular file, so the link's target is left
    // alone through this entry too.
    EXPECT_FALSE(link.SetPermissions(fs::perms(0600), error));
    EXPECT_EQ(fs::status(PathOf("canary.sh")).permissions(), fs::perms(0555));

    // Holding a path that does not exist fails.
    EXPECT_FALSE(HeldEntry(PathOf("absent")).Held());
}

TEST_F(FolderItemTest, TheOldFileStaysWholeUntilTheNewContentIsClosed) {
    WriteFile("settings.txt", "old line\n");
    auto out = Need(Folder()->Child("settings.txt")).CreateTextFile();
    ASSERT_NE(out, nullptr);
    // The new content goes elsewhere until Close, and the old file is read back whole at each step
    // before that.
    EXPECT_EQ(ReadFile("settings.txt"), "old line\n");  // not emptied on creation
    out->WriteLine("new line");
    EXPECT_EQ(ReadFile("settings.txt"), "old line\n");
    out->Close();
    EXPECT_EQ(ReadFile("settings.txt"), "new line\n");

    {
        // This stream is released at the end of the block without Close, and its content is still
        // committed.
        auto dropped = Need(Folder()->Child("settings.txt")).CreateTextFile();
        dropped->WriteLine("committed when released");
    }
    EXPECT_EQ(ReadFile("settings.txt"), "committed when released\n");
    // Only settings.txt remains, so no second file holding the content is left behind after the
    // commit.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"settings.txt"});  // no temporary left
}

TEST_F(FolderItemTest, CreateTextFileGivesNilWhereNoFileCanBeMadeAndTellsWhy) {
    auto inMissingFolder = Need(Folder()->Child("missing")).Child("file.txt");
    EXPECT_EQ(inMissingFolder->CreateTextFile(), nullptr);
    // Only checks that the error text is non-empty, not its wording.
    EXPECT_NE(inMissingFolder->LastErrorText(), "");
    auto folder = Folder();
    EXPECT_EQ(folder->CreateTextFile(), nullptr);
    // "Is a directory" is the system's text for EISDIR.
    EXPECT_EQ(folder->LastErrorText(), "Is a directory");
    // A failed create must not make the missing parent folder.
    EXPECT_FALSE(Need(Folder()->Child("missing")).Exists());
}

// A read-only folder holds back even root's writes only for another user.
TEST_F(FolderItemTest, AReadOnlyFolderGivesNilAndKeepsTheOldFile) {
    WriteFile("settings.txt", "old line\n");
    // The folder becomes read-only while the file stays writable by all (0666), so only the folder
    // can refuse the new content.
    ASSERT_EQ(::chmod(dir_.path().toLocal8Bit().constData(), 0555), 0);
    ::chmod(PathOf("settings.txt").c_str(), 0666);
    // The folder's mode is restored right after the child ends and before any check, so even a
    // failing check leaves the directory readable and removable.
    const int given = StreamsGivenToAnOrdinaryUser("settings.txt");
    ::chmod(dir_.path().toLocal8Bit().constData(), 0700);
    EXPECT_EQ(given, 0) << "CreateTextFile gave a stream in a read-only folder";
    EXPECT_EQ(ReadFile("settings.txt"), "old line\n");
}

// Whether a file's permissions may be changed is the caller's decision: a write over a file its
// owner may not write is refused, and the file keeps its mode.
TEST_F(FolderItemTest, CreateTextFileLeavesTheFilesPermissionsAlone) {
    WriteFile("settings.txt", "old line\n");
    // Mode 0 denies even the owner.
    ASSERT_EQ(::chmod(PathOf("settings.txt").c_str(), 0), 0);
    if (::geteuid() == 0) {
        // Under root, the folder and the file are given to the unprivileged id the child switches
        // to. The child then owns both: it may write the folder but not the file.
        ASSERT_EQ(::chown(dir_.path().toLocal8Bit().constData(), 65534, 65534), 0);
        ASSERT_EQ(::chown(PathOf("settings.txt").c_str(), 65534, 65534), 0);
    }
    EXPECT_EQ(StreamsGivenToAnOrdinaryUser("settings.txt"), 0)
        << "CreateTextFile gave a stream on a file its owner may not write";
    // The refusal leaves the mode at none; it does not grant the owner write access.
    EXPECT_EQ(fs::status(PathOf("settings.txt")).permissions(), fs::perms::none);
    ::chmod(PathOf("settings.txt").c_str(), 0600);
    // The read comes after the mode was reset to 0600, since mode 0 would stop a reader that is
    // not root.
    EXPECT_EQ(ReadFile("settings.txt"), "old line\n");
}

TEST_F(FolderItemTest, OpenAsPictureReadsPngAndTiffAndGivesNilOtherwise) {
    // A 7 by 5 image is saved in both formats, and only the size read back is compared.
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(PathOf("p.png").string())));
    ASSERT_TRUE(image.save(QString::fromStdString(PathOf("p.tiff").string()), "TIFF"));
    // A file with a .png name but other bytes, so the name alone cannot decide.
    WriteFile("broken.png", "not a picture");
    for (auto name : {"p.png", "p.tiff"}) {
        auto picture = Need(Folder()->Child(name)).OpenAsPicture();
        ASSERT_NE(picture, nullptr) << name;
        EXPECT_EQ(picture->Width(), 7);
        EXPECT_EQ(picture->Height(), 5);
    }
    EXPECT_EQ(Need(Folder()->Child("broken.png")).OpenAsPicture(), nullptr);
    EXPECT_EQ(Need(Folder()->Child("absent.png")).OpenAsPicture(), nullptr);
}

TEST(SpecialFolder, DesktopAndPreferencesFollowTheXdgFolders) {
    const fs::path home = std::getenv("HOME");
    EXPECT_EQ(Need(SpecialFolder::Desktop()).NativePath(), home / "Desktop");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // When XDG_CONFIG_HOME is unset, Preferences is expected at HOME/.config.
    EXPECT_EQ(Need(SpecialFolder::Preferences()).NativePath(), config ? fs::path(config) : home / ".config");
}

// With or without an application object: start-up looks texts up before it registers one.
TEST(BundleResources, AreBesideTheExecutablesFolder) {
    const fs::path executable = QCoreApplication::applicationFilePath().toStdString();
    // Two levels up from the executable, then Resources: an executable at /x/bin/tests gives
    // /x/Resources.
    const fs::path resources = executable.parent_path().parent_path() / "Resources";
    _RuntimeRegisterAppObject(nullptr);
    EXPECT_EQ(Need(_GetApplicationBundleResources()).NativePath(), resources);
    _RuntimeRegisterAppObject(std::make_shared<Application>());
    EXPECT_EQ(Need(_GetApplicationBundleResources()).NativePath(), resources);
    // The registration is reset so that later tests start with no application object.
    _RuntimeRegisterAppObject(nullptr);
}

}  // namespace
