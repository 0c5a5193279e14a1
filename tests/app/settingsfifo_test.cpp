// The built program with a FIFO where its settings file should be, started as a user would
// (offscreen, private HOME): nothing may wait for a writer that never comes, or the program would
// hang before its event loop, with no window and deaf to quit signals.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include <QDeadlineTimer>
#include <QProcess>

namespace fs = std::filesystem;

namespace {

fs::path SettingsFile() {
    return fs::path(std::getenv("XDG_CONFIG_HOME")) / "Ostrel Utilities" / "Quoravellian" / "Quoravellian.txt";
}

fs::path SingleInstanceSocket() { return fs::path(std::getenv("XDG_RUNTIME_DIR")) / "quoravellian.sock"; }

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
    // Its exit status when it ends within the time; -1 when it does not, or not normally.
    int EndsWithin(int milliseconds) {
        if (!process_.waitForFinished(milliseconds)) return -1;
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    int EndWith(int signal) {
        ::kill(static_cast<pid_t>(process_.processId()), signal);
        return EndsWithin(20000);
    }

private:
    QProcess process_;
};

// A later start hands its Open over and ends only when the running program's event loop has taken
// it; Open shows the main window there. A start that gave up waiting runs on as a program of its
// own, so it is ended and the next one tries again.
bool ALaterStartIsHandedOver() {
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        Program later;
        if (later.Started() && later.EndsWithin(5000) == 0) return true;
    }
    return false;
}

}  // namespace

TEST(SettingsFifo, TheProgramRunsShowsItsWindowAndQuitsOnSigterm) {
    fs::create_directories(SettingsFile().parent_path());
    ASSERT_EQ(::mkfifo(SettingsFile().c_str(), 0600), 0);

    Program program;
    ASSERT_TRUE(program.Started());
    QDeadlineTimer listening(20000);
    while (!fs::exists(SingleInstanceSocket()) && !listening.hasExpired()) ::usleep(20000);
    ASSERT_TRUE(fs::exists(SingleInstanceSocket()));

    EXPECT_TRUE(ALaterStartIsHandedOver()) << "the running program never served a later start";
    EXPECT_EQ(program.EndWith(SIGTERM), 0) << "SIGTERM did not end the program";
    EXPECT_TRUE(fs::is_fifo(SettingsFile()));
}
