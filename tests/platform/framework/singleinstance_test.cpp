#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "Application.h"
#include "Menu.h"
#include "Runtime.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;

class OpenCountingApp : public Application {
    FRAMEWORK_CLASS("OpenCountingApp.OpenCountingApp")
public:
    void Event_EnableMenuItems() override { Need(Need(MenuBar())._Lookup("File開く")).Enable(); }
    bool OpenAction() { return ++opened > 0; }
    int opened = 0;
};

std::shared_ptr<OpenCountingApp> RegisterAppWithOpenCommand() {
    auto app = std::make_shared<OpenCountingApp>();
    auto bar = std::make_shared<MenuBar>();
    auto fileMenu = std::make_shared<MenuItem>();
    fileMenu->Name("FileMenu");
    auto open = std::make_shared<MenuItem>();
    open->Name("File開く");
    fileMenu->Append(open);
    bar->Append(fileMenu);
    app->MenuBar(bar);
    app->_AddMenuHandler("File開く", RuntimeCreateDelegate(&OpenCountingApp::OpenAction, app, "(  ) as Boolean"));
    _RuntimeRegisterAppObject(app);
    return app;
}

std::string SocketPathIn(const std::string& runtimeFolder) {
    return runtimeFolder + "/quoravellian.sock";
}

sockaddr_un AddressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

int BoundSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const sockaddr_un address = AddressOf(path);
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
    return fd;
}

// A socket file whose program has ended: connecting to it is refused.
void LeaveStaleSocket(const std::string& path) {
    ::close(BoundSocket(path));
}

int ConnectedSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = AddressOf(path);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// What the first connection waiting on a listening socket sent.
std::string Received(int listening) {
    const int connection = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) return "";
    std::string bytes;
    char buffer[256];
    for (ssize_t got; (got = ::read(connection, buffer, sizeof buffer)) > 0;) bytes.append(buffer, got);
    ::close(connection);
    return bytes;
}

template <class Done>
bool HandleEventsUntil(Done done, int milliseconds = 20000) {
    QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

TEST(SingleInstance, TheFirstInstanceTakesOverAStaleSocketAndServesOpenRequests) {
    const std::string path = SocketPathIn(std::getenv("XDG_RUNTIME_DIR"));
    LeaveStaleSocket(path);
    auto app = RegisterAppWithOpenCommand();
    ASSERT_FALSE(_HandOverToRunningInstance("File開く"));

    const int second = ConnectedSocket(path);
    ASSERT_GE(second, 0) << std::strerror(errno);
    const std::string requests = "open\nsomething else\nopen\n";
    ASSERT_EQ(::write(second, requests.data(), requests.size()), static_cast<ssize_t>(requests.size()));
    EXPECT_TRUE(HandleEventsUntil([&] { return app->opened == 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(app->opened, 2);
    ::close(second);
    _RuntimeRegisterAppObject(nullptr);
}

// A connection through a second name of the running instance's socket, which another user can
// reach, from a child process of the given user: the child's status, 0 when the instance answered
// with `reply` and closed the connection.
int HandOverFromChild(const std::string& door, uid_t user, std::string_view reply) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (user != ::geteuid() && (::setgid(user) != 0 || ::setuid(user) != 0)) ::_exit(3);
        const int fd = ConnectedSocket(door);
        if (fd < 0) ::_exit(4);
        // Fails when the instance has already closed the connection unread, as it does for another user.
        ::send(fd, "open\n", 5, MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
        std::string answered;
        char buffer[64];
        for (pollfd closed{fd, POLLIN, 0}; ::poll(&closed, 1, 10000) == 1;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got <= 0) ::_exit(answered == reply ? 0 : 5);
            answered.append(buffer, static_cast<std::size_t>(got));
        }
        ::_exit(6);
    }
    int status = -1;
    HandleEventsUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; });
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SingleInstance, TheRunningInstanceServesOnlyItsOwnUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
    const std::string path = SocketPathIn(std::getenv("XDG_RUNTIME_DIR"));
    auto app = RegisterAppWithOpenCommand();
    ASSERT_FALSE(_HandOverToRunningInstance("File開く"));
    QTemporaryDir doorway;
    const std::string door = doorway.path().toStdString() + "/door";
    ASSERT_EQ(::chmod(doorway.path().toLocal8Bit().constData(), 0755), 0);
    ASSERT_EQ(::link(path.c_str(), door.c_str()), 0) << std::strerror(errno);
    ASSERT_EQ(::chmod(door.c_str(), 0777), 0);

    EXPECT_EQ(HandOverFromChild(door, kNobody, ""), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(app->opened, 0) << "a request of another user was served";
    EXPECT_EQ(HandOverFromChild(door, ::geteuid(), "taken\n"), 0);
    EXPECT_TRUE(HandleEventsUntil([&] { return app->opened == 1; }));
    _RuntimeRegisterAppObject(nullptr);
}

// True once the running program has closed the connection; what it sent is gathered in `sent`.
bool ClosedByProgram(int fd, std::string& sent) {
    char buffer[64];
    for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
        sent.append(buffer, static_cast<std::size_t>(got));
    pollfd hangUp{fd, POLLIN, 0};
    return ::poll(&hangUp, 1, 0) == 1 && (hangUp.revents & POLLHUP) != 0;
}

// "taken" tells a start to end: a request is taken only when it will be served and the start still
// waits. A program that has begun to quit would leave the user with no window; a start that has
// given up waiting runs as a program of its own, and serving it too would make a second window.
TEST(SingleInstance, ARequestIsTakenOnlyWhenItWillBeServed) {
    struct Case {
        const char* name;
        std::function<void(int start)> before;
    };
    const Case cases[] = {
        {"a quit signal came that the event loop has not seen yet", [](int) { std::raise(SIGTERM); }},
        {"the start has given up waiting", [](int start) { ::shutdown(start, SHUT_RD); }},
    };
    RuntimeInit();
    auto app = RegisterAppWithOpenCommand();
    _RunFrameworkInitialization(nullptr);  // listens, and handles the quit signals
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int start = ConnectedSocket(SocketPathIn(std::getenv("XDG_RUNTIME_DIR")));
        ASSERT_GE(start, 0) << std::strerror(errno);
        ASSERT_EQ(::write(start, "open\n", 5), 5);
        c.before(start);

        std::string answer;
        EXPECT_TRUE(HandleEventsUntil([&] { return ClosedByProgram(start, answer); }));
        EXPECT_EQ(answer, "");
        QCoreApplication::processEvents();
        EXPECT_EQ(app->opened, 0);
        ::close(start);
        RuntimeInit();
    }
    _RuntimeRegisterAppObject(nullptr);
}

TEST(SingleInstance, AConnectionThatSendsNoRequestIsDropped) {
    auto app = RegisterAppWithOpenCommand();
    ASSERT_FALSE(_HandOverToRunningInstance("File開く"));
    const int idle = ConnectedSocket(SocketPathIn(std::getenv("XDG_RUNTIME_DIR")));
    ASSERT_GE(idle, 0) << std::strerror(errno);
    std::string answer;
    EXPECT_TRUE(HandleEventsUntil([&] { return ClosedByProgram(idle, answer); }, 10000));
    EXPECT_EQ(answer, "");
    ::close(idle);
    _RuntimeRegisterAppObject(nullptr);
}

void PrintingStartup() {
    std::puts("startup ran");
    std::fflush(stdout);
}

// Run only as the second process of the tests below.
TEST(SingleInstance, DISABLED_SecondStart) {
    _RunFrameworkInitialization(RuntimeCreateDelegate(&PrintingStartup, nullptr, "(  )"));
    std::puts("initialization returned");
}

constexpr const char* kExpectedRequests = "QUORAVELLIAN_EXPECTED_REQUESTS";

// Run only as one of the processes started at once below: the one that starts serves the others.
TEST(SingleInstance, DISABLED_StartAndServe) {
    auto app = RegisterAppWithOpenCommand();
    _RunFrameworkInitialization(RuntimeCreateDelegate(&PrintingStartup, nullptr, "(  )"));
    const int expected = std::atoi(std::getenv(kExpectedRequests));
    HandleEventsUntil([&] { return app->opened == expected; });
    std::printf("opened %d\n", app->opened);
}

struct Started {
    int exitCode = -1;
    QByteArray output;
};

std::unique_ptr<QProcess> Start(const char* helper, const std::string& runtimeFolder,
                                const QProcessEnvironment& extra = {}) {
    auto process = std::make_unique<QProcess>();
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtimeFolder));
    environment.insert(extra);
    process->setProcessEnvironment(environment);
    process->start(QCoreApplication::applicationFilePath(),
                   {"--gtest_also_run_disabled_tests", QString("--gtest_filter=SingleInstance.DISABLED_") + helper});
    return process;
}

Started Finish(QProcess& process) {
    if (!process.waitForFinished(60000)) process.kill();
    process.waitForFinished();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput()};
}

Started StartSecond(const std::string& runtimeFolder, const std::string& temporaryFolder = {}) {
    QProcessEnvironment extra;
    if (!temporaryFolder.empty()) extra.insert("TMPDIR", QString::fromStdString(temporaryFolder));
    return Finish(*Start("SecondStart", runtimeFolder, extra));
}

TEST(SingleInstance, StartsAtOnceGiveOneRunningProgram) {
    constexpr int kStarts = 3;
    QTemporaryDir runtimeFolder;
    QProcessEnvironment extra;
    extra.insert(kExpectedRequests, QString::number(kStarts - 1));
    std::vector<std::unique_ptr<QProcess>> starts;
    for (int i = 0; i < kStarts; ++i) starts.push_back(Start("StartAndServe", runtimeFolder.path().toStdString(), extra));
    QByteArray outputs;
    for (auto& start : starts) {
        const Started started = Finish(*start);
        EXPECT_EQ(started.exitCode, 0);
        outputs += started.output;
    }
    EXPECT_EQ(outputs.count("startup ran"), 1) << outputs.toStdString();
    EXPECT_TRUE(outputs.contains("opened 2")) << outputs.toStdString();
}

// A socket file made anew; tmpfs may give it the inode number of the one it replaced.
bool Replaced(const struct stat& before, const struct stat& after) {
    return after.st_ino != before.st_ino || after.st_ctim.tv_sec != before.st_ctim.tv_sec ||
           after.st_ctim.tv_nsec != before.st_ctim.tv_nsec;
}

enum class Answering { AtOnce, AfterThreeSeconds, Never, EndsWithoutAnswering };

// A running program in a child process: it listens on the bound socket, so that a start sees it as
// the peer, and takes each "open" request. One that never answers keeps the connection open. Once
// this returns the socket is the child's alone.
pid_t RunningProgram(int bound, Answering answering) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        if (::listen(bound, 4) != 0) ::_exit(1);
        ::close(ready[1]);
        for (;;) {
            const int connection = ::accept4(bound, nullptr, nullptr, SOCK_CLOEXEC);
            char request[5];
            if (connection < 0 || ::recv(connection, request, sizeof request, MSG_WAITALL) != sizeof request ||
                std::memcmp(request, "open\n", sizeof request) != 0 || answering == Answering::Never)
                continue;
            if (answering == Answering::EndsWithoutAnswering) ::_exit(0);
            if (answering == Answering::AfterThreeSeconds) ::sleep(3);
            ::send(connection, "taken\n", 6, MSG_NOSIGNAL);
            ::close(connection);
        }
    }
    ::close(ready[1]);
    char listened;
    ::read(ready[0], &listened, 1);
    ::close(ready[0]);
    ::close(bound);
    return child;
}

// A second start hands over and ends only when the running program answers that it has taken the
// request, and waits for that answer while the program runs, as a busy one does. A program that
// is stopped would leave the user with no window for as long as it stays stopped: the start soon
// goes on as a program of its own and leaves the socket alone. So does one that takes the request
// and never answers, after the longest wait; one that ends leaves the socket to the start.
TEST(SingleInstance, ASecondStartHandsOverOnlyWhenTheRunningProgramAnswers) {
    struct Case {
        const char* name;
        Answering answering;
        bool stopped;
        bool handedOver;
        bool takenOver;
        double mostSeconds;
    };
    const Case cases[] = {
        {"answers", Answering::AtOnce, false, true, false, 5},
        {"busy for three seconds", Answering::AfterThreeSeconds, false, true, false, 10},
        {"stopped", Answering::AtOnce, true, false, false, 3},
        {"ends without answering", Answering::EndsWithoutAnswering, false, false, true, 5},
        {"takes the request and never answers", Answering::Never, false, false, false, 45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir runtimeFolder;
        const std::string path = SocketPathIn(runtimeFolder.path().toStdString());
        const pid_t running = RunningProgram(BoundSocket(path), c.answering);
        ASSERT_GT(running, 0);
        if (c.stopped) ::kill(running, SIGSTOP);
        struct stat before {};
        ::stat(path.c_str(), &before);

        QElapsedTimer elapsed;
        elapsed.start();
        const Started second = StartSecond(runtimeFolder.path().toStdString());
        EXPECT_LT(elapsed.elapsed() / 1000.0, c.mostSeconds);
        EXPECT_EQ(second.exitCode, 0);
        EXPECT_EQ(second.output.contains("startup ran"), !c.handedOver) << second.output.toStdString();
        struct stat after {};
        EXPECT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(Replaced(before, after), c.takenOver);
        ::kill(running, SIGKILL);
        ::waitpid(running, nullptr, 0);
    }
}

// Listens on the socket as the given user: the peer credentials a caller sees are those of the
// process that called listen().
void ListenAs(int fd, uid_t user) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(::setgid(user) == 0 && ::setuid(user) == 0 && ::listen(fd, 4) == 0 ? 0 : 1);
    int status = -1;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A socket that another user could have put in the way: in a folder that is not this user's
// private one, or listened on by another user. The start goes on as the first instance, and the
// socket receives nothing.
TEST(SingleInstance, AStartHandsOverOnlyToItsOwnUserInItsOwnFolder) {
    struct Case {
        const char* name;
        mode_t folderMode;
        bool folderOfAnotherUser;
        bool listenerIsAnotherUser;
        bool listensInFallback;  // the start then listens in its own folder in TMPDIR
    };
    const Case cases[] = {
        {"folder open to others", 0755, false, false, true},
        {"folder of another user", 0700, true, false, true},
        {"socket of another user", 0700, false, true, false},
    };
    const uid_t me = ::geteuid();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if ((c.folderOfAnotherUser || c.listenerIsAnotherUser) && me != 0) continue;  // needs root
        QTemporaryDir runtimeFolder, temporaryFolder;
        const std::string runtime = runtimeFolder.path().toStdString();
        const int socket = BoundSocket(SocketPathIn(runtime));
        if (c.listenerIsAnotherUser)
            ListenAs(socket, kNobody);
        else
            ASSERT_EQ(::listen(socket, 4), 0);
        ASSERT_EQ(::chmod(runtime.c_str(), c.folderMode), 0);
        if (c.folderOfAnotherUser) {
            ASSERT_EQ(::chown(runtime.c_str(), kNobody, kNobody), 0);
        }

        const Started second = StartSecond(runtime, temporaryFolder.path().toStdString());
        EXPECT_EQ(Received(socket), "");
        EXPECT_EQ(second.exitCode, 0);
        EXPECT_TRUE(second.output.contains("startup ran")) << second.output.toStdString();
        const fs::path fallback = fs::path(temporaryFolder.path().toStdString()) /
                                  ("quoravellian-" + std::to_string(me)) / "quoravellian.sock";
        EXPECT_EQ(fs::exists(fallback), c.listensInFallback);
        ::close(socket);
    }
}

}  // namespace

namespace {

constexpr const char* kSpareDescriptors = "QUORAVELLIAN_SPARE_DESCRIPTORS";

int OpenDescriptors() {
    return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// Run only as the process of the test below: a running program with few descriptors to spare.
// It tells whether it could always open a file, once it has served one request.
TEST(SingleInstance, DISABLED_ServeWithFewDescriptors) {
    auto app = RegisterAppWithOpenCommand();
    ASSERT_FALSE(_HandOverToRunningInstance("File開く"));
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(OpenDescriptors() + std::atoi(std::getenv(kSpareDescriptors)));
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    bool ranOut = false;
    QTimer probe;
    probe.callOnTimeout([&] {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ranOut = ranOut || fd < 0;
        if (fd >= 0) ::close(fd);
    });
    probe.start(20);
    std::puts("listening");
    std::fflush(stdout);
    for (QDeadlineTimer deadline(60000); app->opened < 1 && !deadline.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);  // waits, as an event loop does
    std::printf("opened %d%s\n", app->opened, ranOut ? ", descriptors ran out" : "");
}

double CpuSeconds(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(status, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14) ticks += std::stod(field);  // utime and stime
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Connections held open without a word, as many as the running program lets wait, up to `most`.
std::vector<int> HoldConnections(const std::string& path, std::size_t most) {
    std::vector<int> held;
    const sockaddr_un address = AddressOf(path);
    for (QDeadlineTimer deadline(1000); held.size() < most && !deadline.hasExpired();) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            held.push_back(fd);
        } else {
            ::close(fd);
            QThread::msleep(5);
        }
    }
    return held;
}

// UndefinedBehaviorSanitizer checks a call's dynamic type through a pipe of its own: in a process
// out of descriptors it cannot make one and reports the call as made on no object, falsely. Such a
// report must not end that process; AddressSanitizer's still do. No change in other builds.
QProcessEnvironment OutOfDescriptorsWithoutFalseHalts() {
    QProcessEnvironment environment;
    const QString options = qEnvironmentVariable("UBSAN_OPTIONS");
    environment.insert("UBSAN_OPTIONS", (options.isEmpty() ? "" : options + ":") + "halt_on_error=0");
    return environment;
}

// A process of the same user holds many connections to the running program, more than it has
// descriptors: accepting must neither spin on a connection it cannot take nor leave the program
// without descriptors of its own; afterwards it serves a start as before.
TEST(SingleInstance, HeldConnectionsNeitherSpinNorTakeEveryDescriptor) {
    struct Case {
        const char* name;
        int spareDescriptors;
        bool keepsDescriptors;
    };
    const Case cases[] = {
        {"fewer spare descriptors than connections served at once", 4, false},
        {"more spare descriptors than connections served at once", 40, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir runtimeFolder;
        const std::string runtime = runtimeFolder.path().toStdString();
        QProcessEnvironment extra = OutOfDescriptorsWithoutFalseHalts();
        extra.insert(kSpareDescriptors, QString::number(c.spareDescriptors));
        auto serving = Start("ServeWithFewDescriptors", runtime, extra);
        ASSERT_TRUE(HandleEventsUntil([&] { return serving->canReadLine(); })) << "the program does not listen";
        const auto pid = static_cast<pid_t>(serving->processId());

        const double cpuBefore = CpuSeconds(pid);
        const std::vector<int> held = HoldConnections(SocketPathIn(runtime), 100);
        QThread::msleep(1000);
        EXPECT_LT(CpuSeconds(pid) - cpuBefore, 0.5) << "the program spins while " << held.size() << " connections are held";
        for (const int fd : held) ::close(fd);

        const Started second = StartSecond(runtime);
        EXPECT_EQ(second.exitCode, 0);
        EXPECT_FALSE(second.output.contains("startup ran")) << second.output.toStdString();
        const Started served = Finish(*serving);
        EXPECT_TRUE(served.output.contains("opened 1")) << served.output.toStdString();
        if (c.keepsDescriptors) {
            EXPECT_FALSE(served.output.contains("descriptors ran out"));
        }
    }
}

}  // namespace
