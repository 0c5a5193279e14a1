// The built program, started as a user would (offscreen, private HOME): it writes the settings
// file at its first start, reads it later, and quits cleanly on each quit signal without writing.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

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
    // Started as `nohup` or a shell's background job starts it: with the signal ignored.
    explicit Program(int ignoredSignal = 0) {
        process_.setProgram(QUORAVELLIAN_EXECUTABLE);
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        if (ignoredSignal != 0) process_.setChildProcessModifier([ignoredSignal] { ::signal(ignoredSignal, SIG_IGN); });
        process_.start();
    }
    ~Program() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    bool Started() { return process_.waitForStarted(10000); }
    // Never to pid 0, once the program has ended: that would reach the whole process group.
    void Send(int signal) {
        if (const auto pid = static_cast<pid_t>(process_.processId()); pid > 0) ::kill(pid, signal);
    }
    // Its exit status when it ends within the time; -1 when it does not, or not normally.
    int EndsWithin(int milliseconds) {
        if (!process_.waitForFinished(milliseconds)) return -1;
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    // Ends the program with the signal; its exit status, or -1 when it did not end normally.
    int EndWith(int signal) {
        Send(signal);
        return EndsWithin(20000);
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

namespace {

// True when the running program's event loop answers a request on its socket. The socket's name
// appears a moment before the program listens on it: a refused connection is tried again.
bool EventLoopAnswers() {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, SingleInstanceSocket().c_str(), sizeof address.sun_path - 1);
    const timeval wait{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    const auto connected = [&] { return ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0; };
    char answer[6] = {};
    const bool answered = WaitFor(connected, 5000) && ::send(fd, "open\n", 5, MSG_NOSIGNAL) == 5 &&
                          ::recv(fd, answer, sizeof answer, MSG_WAITALL) == 6 &&
                          std::string_view(answer, sizeof answer) == "taken\n";
    ::close(fd);
    return answered;
}

}  // namespace

// A quit signal ignored when the program was started stays ignored: nohup leaves SIGHUP ignored,
// and a shell SIGINT and SIGQUIT for a job in the background.
TEST(Startup, AQuitSignalIgnoredAtStartStaysIgnored) {
    struct Case {
        int ignored, endWith;
    };
    const Case cases[] = {{SIGHUP, SIGTERM}, {SIGINT, SIGTERM}, {SIGQUIT, SIGTERM}, {SIGTERM, SIGINT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(sigabbrev_np(c.ignored)) + " ignored");
        Program program(c.ignored);
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(WaitFor([] { return fs::exists(SingleInstanceSocket()); }));
        ASSERT_TRUE(EventLoopAnswers());
        program.Send(c.ignored);
        QTest::qWait(500);  // a handled one ends the program within a turn of its event loop
        EXPECT_TRUE(EventLoopAnswers()) << "the program ended";
        EXPECT_EQ(program.EndWith(c.endWith), 0);
    }
}

// Nothing may wait for a writer that never comes where the settings file should be, or the
// program would hang before its event loop, with no window and deaf to quit signals.
TEST(SettingsFifo, TheProgramRunsShowsItsWindowAndQuitsOnSigterm) {
    fs::create_directories(SettingsFile().parent_path());
    ASSERT_EQ(::mkfifo(SettingsFile().c_str(), 0600), 0);

    Program program;
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitFor([] { return fs::exists(SingleInstanceSocket()); }));
    EXPECT_TRUE(EventLoopAnswers()) << "the program never reached its event loop, which shows the window";
    EXPECT_EQ(program.EndWith(SIGTERM), 0) << "SIGTERM did not end the program";
    EXPECT_TRUE(fs::is_fifo(SettingsFile()));
}
