// The built program, started as a user would (offscreen, private HOME): it writes the settings
// file at its first start, reads it later, and quits cleanly on each quit signal without writing.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

fs::path SingleInstanceSocket() { return fs::path(std::getenv("XDG_RUNTIME_DIR")) / "quoravellian.sock"; }

fs::path SettingsFile() {
    return fs::path(std::getenv("XDG_CONFIG_HOME")) / "Ostrel Utilities" / "Quoravellian" / "Quoravellian.txt";
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

template <class Condition>
bool WaitFor(Condition condition, int milliseconds = 20000) {
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QTest::qWait(20);
    }
    return true;
}

class Program {
public:
    Program() {
        process_.setProgram(QUORAVELLIAN_EXECUTABLE);
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start();
    }
    ~Program() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    bool Started() { return process_.waitForStarted(10000); }
    // Ends the program with the signal; its exit status, or -1 when it did not end normally.
    int EndWith(int signal) {
        ::kill(static_cast<pid_t>(process_.processId()), signal);
        if (!process_.waitForFinished(20000)) return -1;
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }

private:
    QProcess process_;
};

}  // namespace

TEST(Startup, FirstStartWritesTheDesktopAndQuitWritesNothing) {
    Program program;
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitFor([] { return fs::exists(SettingsFile()) && fs::file_size(SettingsFile()) > 0; }));
    const std::string desktop = fs::path(std::getenv("HOME")) / "Desktop";
    EXPECT_EQ(ReadAll(SettingsFile()), desktop + "\n");
    auto written = fs::last_write_time(SettingsFile());

    EXPECT_EQ(program.EndWith(SIGTERM), 0);
    EXPECT_EQ(fs::last_write_time(SettingsFile()), written);
}

TEST(Startup, ALaterStartReadsTheFileWithoutRewritingIt) {
    fs::create_directories(SettingsFile().parent_path());
    std::ofstream(SettingsFile()) << "/tmp\nkept\n";
    auto before = fs::last_write_time(SettingsFile());

    Program program;
    ASSERT_TRUE(program.Started());
    QTest::qWait(1000);  // long enough for start-up to have read the file
    EXPECT_EQ(program.EndWith(SIGINT), 0);
    EXPECT_EQ(ReadAll(SettingsFile()), "/tmp\nkept\n");
    EXPECT_EQ(fs::last_write_time(SettingsFile()), before);
}

// A quit signal, even while the program is still starting, ends it as Quit does: the socket that
// a later start looks for is gone. SIGHUP comes when the terminal it was started from is closed.
TEST(Startup, EachQuitSignalEndsTheProgramCleanly) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(sigabbrev_np(signal));
        Program program;
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(WaitFor([] { return fs::exists(SingleInstanceSocket()); }));
        EXPECT_EQ(program.EndWith(signal), 0);
        EXPECT_FALSE(fs::exists(SingleInstanceSocket()));
    }
}
