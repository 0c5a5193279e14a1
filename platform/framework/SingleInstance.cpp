// One running program per user. The first start listens on a Unix socket in the user's private
// runtime folder; a later start hands it the Open command there and ends once the running program
// answers that it has taken it. A running program that is merely busy is waited for, up to
// kLongestAnswerWait; one that is stopped, gone or past that wait is given up on, and the start goes
// on as a program of its own, so every start ends with a window. A request is taken only when its
// answer reaches the start: a start that gives up first refuses the answer, and the running program
// then does not serve it. Both ends make sure that the other is a process of the same user, so no
// other user can stop a start or receive a request.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <QByteArray>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include "Menu.h"
#include "PrivateFolder.h"
#include "Runtime.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string SocketName() { return "/" + RuntimeProgramIdentity().fileStem + ".sock"; }
constexpr std::string_view kOpenRequest = "open\n";
constexpr std::size_t kLongestRequest = 64;
constexpr std::string_view kTakenReply = "taken\n";
// How long a start waits for the start lock, and for a connect or send to go through.
constexpr auto kLockWait = std::chrono::seconds(1);
// How long a start waits for a running program that is alive and not stopped: a paste of several
// megabytes in one line keeps it busy for seconds, longer on a slow machine; past this wait a
// window of its own serves the user better than more waiting.
constexpr auto kLongestAnswerWait = std::chrono::seconds(30);
constexpr auto kPeerCheckInterval = std::chrono::milliseconds(100);
constexpr auto kLookAgainAfter = std::chrono::milliseconds(50);
// A start sends its request at once; a connection is served for this long at most.
constexpr auto kConnectionLife = std::chrono::seconds(2);
// Connections served at once; more wait in the socket's queue, and the program keeps descriptors.
constexpr int kMostConnections = 16;
// When descriptors run out, accepting pauses for this long instead of retrying at once.
constexpr auto kAcceptPause = std::chrono::milliseconds(250);

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        FileDescriptor old(std::exchange(fd_, other.release()));
        return *this;
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Held while a start looks for the running program and takes the socket over, so that of two
// starts at once one listens and the other hands over. When it cannot be had within the wait, the
// start goes on without it.
class StartLock {
public:
    explicit StartLock(const std::string& path)
        : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
        const auto deadline = Clock::now() + kLockWait;
        while (fd_.get() >= 0 && ::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0 && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

private:
    FileDescriptor fd_;
};

bool SocketAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// A socket whose connect and send give up after the lock's wait: a running program whose queue
// is full must not hang the start.
FileDescriptor NewSocket(int flags) {
    FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | flags, 0));
    const timeval wait{kLockWait.count(), 0};
    if (fd.get() >= 0) ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    return fd;
}

// The process at the other end when it is one of this user's: for a start, the running program
// that listens.
std::optional<pid_t> PeerOfThisUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) return {};
    return peer.pid;
}

// Alive and not stopped, as the process's state in /proc tells. A program this start cannot look
// at counts as running (from another pid namespace its pid comes as 0; /proc may not be mounted):
// its answer, or its end closing the connection, ends the wait all the same.
bool PeerRuns(pid_t pid) {
    if (pid <= 0) return true;
    std::ifstream status("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(status, line)) return !std::filesystem::exists("/proc/self/stat");
    // The state follows the command name, which stands in parentheses and may itself hold them.
    const auto nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos || nameEnd + 2 >= line.size()) return false;
    const char state = line[nameEnd + 2];
    return state != 'T' && state != 't' && state != 'Z' && state != 'X';
}

// ---------------------------------------------------------------------------------------------
// A later start

enum class Contact { Connected, NoneRunning, LeftBehind, Unusable };

Contact ConnectToRunningInstance(const std::string& path, FileDescriptor& connection, pid_t& peer) {
    sockaddr_un address;
    FileDescriptor fd = NewSocket(0);
    if (fd.get() < 0 || !SocketAddress(path, address)) return Contact::Unusable;
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (errno == ENOENT) return Contact::NoneRunning;
        return errno == ECONNREFUSED ? Contact::LeftBehind : Contact::Unusable;
    }
    const auto running = PeerOfThisUser(fd.get());
    if (!running) return Contact::Unusable;
    peer = *running;
    connection = std::move(fd);
    return Contact::Connected;
}

// Appends what has come in, without waiting; false when the connection is over.
bool ReadReply(int fd, std::string& reply) {
    char buffer[16];
    for (;;) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0) reply.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR) return got < 0 && errno == EAGAIN;
    }
}

enum class Answer { Taken, Unanswered, Closed };

// Waits for the answer while the running program runs, up to the deadline. A start that gives up
// shuts its reading side first: an answer sent before that is still read, and one sent after it
// fails at the running program, which then does not serve the request.
Answer AwaitAnswer(int fd, pid_t peer, Clock::time_point deadline) {
    std::string reply;
    bool open = true;
    while (open && reply.size() < kTakenReply.size() && PeerRuns(peer) && Clock::now() < deadline) {
        pollfd readable{fd, POLLIN, 0};
        if (::poll(&readable, 1, static_cast<int>(kPeerCheckInterval.count())) > 0) open = ReadReply(fd, reply);
    }
    if (open && reply.size() < kTakenReply.size()) open = ReadReply(fd, reply);  // it may have just ended
    if (open && reply.size() < kTakenReply.size()) {
        ::shutdown(fd, SHUT_RD);
        ReadReply(fd, reply);
    }
    if (reply.starts_with(kTakenReply)) return Answer::Taken;
    return open ? Answer::Unanswered : Answer::Closed;
}

// What became of the request: Taken, Unanswered (the running program keeps its socket), or
// Closed (it closed the connection unanswered: it is ending, or it has begun to quit).
Answer TellRunningInstance(int fd, pid_t peer, Clock::time_point deadline) {
    const auto sent = ::send(fd, kOpenRequest.data(), kOpenRequest.size(), MSG_NOSIGNAL);
    if (sent != static_cast<ssize_t>(kOpenRequest.size())) return errno == EPIPE ? Answer::Closed : Answer::Unanswered;
    return AwaitAnswer(fd, peer, deadline);
}

// ---------------------------------------------------------------------------------------------
// The running program

class Listener;

// One start's connection: each "open" request is answered and, when the answer has reached the
// start, served. Closed when the start closes it, sends a line longer than any request, or has
// been served for kConnectionLife; at once when the program has begun to quit, so that the start
// looks again.
class Connection : public QObject {
public:
    Connection(int fd, std::string commandItemName, Listener& listener);
    ~Connection() override {
        if (open_) ::close(static_cast<int>(notifier_.socket()));
    }

private:
    void ReadRequests();
    void Close();

    QSocketNotifier notifier_;
    std::string commandItemName_;
    Listener& listener_;
    std::string pending_;
    bool open_ = true;
};

// Listens for later starts for the life of the program.
class Listener : public QObject {
public:
    Listener(int fd, std::string path, std::string commandItemName);
    void ConnectionClosed();

private:
    void AcceptConnections();
    void UpdateListening();
    void Close();

    QSocketNotifier notifier_;
    QTimer acceptingPaused_;
    std::string path_;
    std::string commandItemName_;
    int connections_ = 0;
    bool open_ = true;
};

// Reads what has come in, counting whole "open" lines into `requests`; false when the connection
// is over: closed by the start, broken, or sending a line longer than any request.
bool ReadRequestLines(int fd, std::string& pending, int& requests) {
    char buffer[256];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) return errno == EAGAIN || errno == EINTR;
        if (got == 0) return false;
        pending.append(buffer, static_cast<std::size_t>(got));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
            if (QByteArray(pending.data(), static_cast<qsizetype>(end)).trimmed() == "open") ++requests;
        if (pending.size() > kLongestRequest) return false;
    }
}

// False when the answer did not reach the start: it has given up waiting.
bool AnswerTaken(int fd) {
    return ::send(fd, kTakenReply.data(), kTakenReply.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(kTakenReply.size());
}

// Queued, so that the command, which may run a nested event loop, runs apart from the connection.
void ServeLater(const std::string& commandItemName) {
    QTimer::singleShot(0, QCoreApplication::instance(), [commandItemName] {
        _RuntimeDispatch([&commandItemName]() -> Variant { return _ChooseMenuItem(commandItemName); });
    });
}

Connection::Connection(int fd, std::string commandItemName, Listener& listener)
    : QObject(&listener), notifier_(fd, QSocketNotifier::Read), commandItemName_(std::move(commandItemName)),
      listener_(listener) {
    connect(&notifier_, &QSocketNotifier::activated, this, &Connection::ReadRequests);
    QTimer::singleShot(kConnectionLife, this, &Connection::Close);
}

void Connection::ReadRequests() {
    const int fd = static_cast<int>(notifier_.socket());
    int requests = 0;
    const bool readsOn = ReadRequestLines(fd, pending_, requests);
    bool answers = !_RuntimeQuitting();
    for (; answers && requests > 0; --requests) {
        answers = AnswerTaken(fd);
        if (answers) ServeLater(commandItemName_);
    }
    if (!readsOn || !answers) Close();
}

void Connection::Close() {
    if (!std::exchange(open_, false)) return;
    notifier_.setEnabled(false);
    ::close(static_cast<int>(notifier_.socket()));
    listener_.ConnectionClosed();
    deleteLater();
}

Listener::Listener(int fd, std::string path, std::string commandItemName)
    : QObject(QCoreApplication::instance()), notifier_(fd, QSocketNotifier::Read), path_(std::move(path)),
      commandItemName_(std::move(commandItemName)) {
    connect(&notifier_, &QSocketNotifier::activated, this, &Listener::AcceptConnections);
    acceptingPaused_.setSingleShot(true);
    connect(&acceptingPaused_, &QTimer::timeout, this, &Listener::UpdateListening);
    // Removed before it is closed, so that the next start never finds it left behind.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &Listener::Close,
            Qt::SingleShotConnection);
}

// A connection from another user's process is closed unread. When descriptors run out, the
// connection waiting stays in the queue, and accepting pauses.
void Listener::AcceptConnections() {
    while (connections_ < kMostConnections) {
        const int fd = ::accept4(static_cast<int>(notifier_.socket()), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0 && PeerOfThisUser(fd)) {
            ++connections_;
            new Connection(fd, commandItemName_, *this);
        } else if (fd >= 0) {
            ::close(fd);
        } else if (errno != EINTR && errno != ECONNABORTED) {
            if (errno != EAGAIN) acceptingPaused_.start(kAcceptPause);
            break;
        }
    }
    UpdateListening();
}

void Listener::ConnectionClosed() {
    --connections_;
    UpdateListening();
}

void Listener::UpdateListening() {
    notifier_.setEnabled(open_ && connections_ < kMostConnections && !acceptingPaused_.isActive());
}

void Listener::Close() {
    ::unlink(path_.c_str());
    open_ = false;
    notifier_.setEnabled(false);
    ::close(static_cast<int>(notifier_.socket()));
}

void Listen(const std::string& path, const std::string& commandItemName) {
    sockaddr_un address;
    FileDescriptor fd = NewSocket(SOCK_NONBLOCK);
    if (fd.get() < 0 || !SocketAddress(path, address) ||
        ::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd.get(), 16) != 0)
        return;
    new Listener(fd.release(), path, commandItemName);
}

}  // namespace

bool _HandOverToRunningInstance(std::string_view commandItemName) {
    static bool listening = false;
    if (listening || !QCoreApplication::instance()) return false;
    const std::string folder = _PrivateRuntimeFolder();
    if (folder.empty()) return false;
    const std::string path = folder + SocketName();
    const auto deadline = Clock::now() + kLongestAnswerWait;
    for (;;) {
        FileDescriptor connection;
        pid_t peer = 0;
        {
            StartLock lock(path + ".lock");
            switch (ConnectToRunningInstance(path, connection, peer)) {
            case Contact::Connected:
                break;
            case Contact::LeftBehind:
                ::unlink(path.c_str());  // by a program that has ended: connecting to it is refused
                [[fallthrough]];
            case Contact::NoneRunning:
                Listen(path, std::string(commandItemName));
                listening = true;
                return false;
            case Contact::Unusable:
                return false;  // start without listening: the socket is not ours to take over
            }
        }
        switch (TellRunningInstance(connection.get(), peer, deadline)) {
        case Answer::Taken:
            return true;
        case Answer::Unanswered:  // stopped, or past the wait: it keeps its socket
            return false;
        case Answer::Closed:  // look again: the program that is ending leaves the socket to this one
            if (Clock::now() >= deadline) return false;
            std::this_thread::sleep_for(kLookAgainAfter);
        }
    }
}
