/*
 * Checks how _PrivateFolder and _PrivateRuntimeFolder judge a path as a place for data that other
 * users must not reach. Each case in the first test builds something at a fresh path under a
 * temporary folder. The test expects the path back, with any trailing slash dropped, only for a
 * real directory that the effective user owns with mode 0700. Every other case must give an empty
 * string, and a missing path must be created with that mode. The RuntimeFolder fixture saves
 * XDG_RUNTIME_DIR and points TMPDIR at its own temporary folder, so the fallback path can be
 * predicted.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include <QTemporaryDir>

#include "PrivateFolder.h"

namespace fs = std::filesystem;

namespace {

// A uid other than the test's own. Handing a folder to it with chown needs root, so the cases that
// use it run only as root.
constexpr uid_t kNobody = 65534;

// One row of the table: a label for the trace, a step that builds what stands at the path, whether
// the row needs root, and whether the folder must be accepted.
struct FolderCase {
    const char* name;
    std::function<void(const fs::path&)> prepare;  // sets up what stands at the path
    bool rootOnly;
    bool privateFolder;
};

// The mode is set with chmod after creation, so the process umask cannot narrow it. A new owner is
// set only when one other than the effective user is asked for. An ASSERT_ failing inside this
// void helper returns from the helper only, not from the test.
void MakeFolder(const fs::path& path, mode_t mode, uid_t owner = ::geteuid()) {
    fs::create_directory(path);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    if (owner != ::geteuid()) {
        ASSERT_EQ(::chown(path.c_str(), owner, owner), 0);
    }
}

// What stands at the path decides whether it may hold what other users must not reach.
TEST(PrivateFolder, OnlyARealFolderOfThisUserClosedToOthers) {
    QTemporaryDir parent;
    const fs::path base = parent.path().toStdString();
    // The target for the symbolic-link case is a good private folder, so only the link itself can
    // make that case fail.
    MakeFolder(base / "ours", 0700);
    const FolderCase cases[] = {
        {"missing: made with mode 0700", [](const fs::path&) {}, false, true},
        {"our folder, 0700", [](const fs::path& p) { MakeFolder(p, 0700); }, false, true},
        {"open to others, 0755", [](const fs::path& p) { MakeFolder(p, 0755); }, false, false},
        {"open to the group, 0770", [](const fs::path& p) { MakeFolder(p, 0770); }, false, false},
        {"another user's, 0700", [](const fs::path& p) { MakeFolder(p, 0700, kNobody); }, true, false},
        {"a symbolic link to our folder", [&](const fs::path& p) { fs::create_directory_symlink(base / "ours", p); },
         false, false},
        {"a file", [](const fs::path& p) { std::ofstream(p) << "x"; }, false, false},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Skipped cases take no number, because the increment comes after this check.
        if (c.rootOnly && ::geteuid() != 0) continue;
        // A fresh path per case keeps one case's leftovers from changing the next.
        const fs::path path = base / ("case" + std::to_string(++number));
        c.prepare(path);
        EXPECT_EQ(_PrivateFolder(path.string()), c.privateFolder ? path.string() : "");
        // The same path with a trailing slash must give the same answer, and an accepted result
        // comes back without the slash.
        EXPECT_EQ(_PrivateFolder(path.string() + "/"), c.privateFolder ? path.string() : "");
        if (c.privateFolder) {
            // lstat does not follow a link. For the missing case this also checks that the new
            // folder's mode is exactly 0700, and 07777 keeps the set-id and sticky bits in the
            // comparison.
            struct stat status {};
            ASSERT_EQ(::lstat(path.c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 07777, 0700u);
        }
    }
}

class RuntimeFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved so TearDown can put the variable back after tests that unset or change it.
        runtime_ = std::getenv("XDG_RUNTIME_DIR");
        ::setenv("TMPDIR", temporary_.path().toLocal8Bit().constData(), 1);
    }
    void TearDown() override {
        ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        ::unsetenv("TMPDIR");
    }
    // The expected path when XDG_RUNTIME_DIR cannot be used: a fixed name with the effective uid
    // appended, inside the TMPDIR that SetUp set.
    std::string Fallback() const {
        return temporary_.path().toStdString() + "/quoravellian-" + std::to_string(::geteuid());
    }

    std::string runtime_;
    QTemporaryDir temporary_;
};

TEST_F(RuntimeFolder, IsXdgRuntimeDirWhenPrivate) {
    // The environment's own XDG_RUNTIME_DIR is expected to count as private, and it must come back
    // unchanged.
    EXPECT_EQ(_PrivateRuntimeFolder(), runtime_);
}

// Unset, relative or open to others: a folder of this user's own in the temporary folder.
TEST_F(RuntimeFolder, FallsBackToAFolderOfItsOwnInTheTemporaryFolder) {
    QTemporaryDir open;
    const std::string openPath = open.path().toStdString();
    ::chmod(openPath.c_str(), 0755);
    for (const std::optional<std::string>& value : {std::optional<std::string>(), std::optional<std::string>("relative"),
                                                    std::optional<std::string>(openPath)}) {
        SCOPED_TRACE(value.value_or("unset"));
        // An empty optional means the variable is unset, not set to an empty string.
        value ? ::setenv("XDG_RUNTIME_DIR", value->c_str(), 1) : ::unsetenv("XDG_RUNTIME_DIR");
        EXPECT_EQ(_PrivateRuntimeFolder(), Fallback());
    }
}

// Another user who makes the fallback folder first gets nothing: there is then no private folder.
TEST_F(RuntimeFolder, NoneWhenTheFallbackIsSomeoneElses) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a folder of another user";
    ::unsetenv("XDG_RUNTIME_DIR");
    // The fallback name is taken first by another owner, so _PrivateRuntimeFolder must refuse it
    // rather than use it.
    MakeFolder(Fallback(), 0700, kNobody);
    EXPECT_EQ(_PrivateRuntimeFolder(), "");
}

}  // namespace
