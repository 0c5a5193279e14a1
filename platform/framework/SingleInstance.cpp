// One running program per user. The first start listens on a Unix socket in the user's private
// runtime folder; a later start hands it the Open command there and ends once the running program
// answers that it has taken it. Without that answer within the wait (a program that is stopped or
// hangs) the start goes on as a program of its own, so every start ends with a window. Both ends
// make sure that the other is a process of the same user, so no other user can stop a start or
// receive a request.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include <QByteArray>
#include <QCoreApplication>
#include <QSocketNotifier>

#include "Menu.h"
#include "PrivateFolder.h"
#include "Runtime.h"

namespace {

std::string SocketName() { return "/" + RuntimeProgramIdentity().fileStem + ".sock"; }
constexpr std::string_view kOpenRequest = "open\n";
constexpr std::size_t kLongestRequest = 64;
constexpr auto kLongestWait = std::chrono::seconds(1);
constexpr std::string_view kTakenReply = "taken\n";

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&&) = delete;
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
        const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
        while (fd_.get() >= 0 && ::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0 &&
               std::chrono::steady_clock::now() < deadline)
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

// A socket whose connect, send and receive give up after the longest wait: a running program that
// hangs must not hang the start.
FileDescriptor NewSocket(int flags) {
    FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | flags, 0));
    const timeval wait{kLongestWait.count(), 0};
    if (fd.get() >= 0) {
        ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
        ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }
    return fd;
}

bool PeerIsThisUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

enum class Contact { HandedOver, NoneRunning, LeftBehind, Unanswered, Unusable };

// Whether the running program answers, within the wait, that it has taken the request. A request
// sent is not yet taken: it may sit unread in the socket's queue of a stopped program.
bool RequestTaken(int fd) {
    char reply[kTakenReply.size()];
    const auto got = ::recv(fd, reply, sizeof reply, MSG_WAITALL);
    return got == static_cast<ssize_t>(sizeof reply) && std::string_view(reply, sizeof reply) == kTakenReply;
}

Contact TellRunningInstance(const std::string& path) {
    sockaddr_un address;
    FileDescriptor fd = NewSocket(0);
    if (fd.get() < 0 || !SocketAddress(path, address)) return Contact::Unusable;
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (errno == ENOENT) return Contact::NoneRunning;
        return errno == ECONNREFUSED ? Contact::LeftBehind : Contact::Unusable;
    }
    if (!PeerIsThisUser(fd.get())) return Contact::Unusable;
    const auto sent = ::send(fd.get(), kOpenRequest.data(), kOpenRequest.size(), MSG_NOSIGNAL);
    if (sent != static_cast<ssize_t>(kOpenRequest.size())) return Contact::Unusable;
    return RequestTaken(fd.get()) ? Contact::HandedOver : Contact::Unanswered;
}

// Reads what has come in, counting whole "open" lines into `requests`; false when the connection
// is over: closed by the caller, broken, or sending a line longer than any request.
bool ReadRequests(int fd, std::string& pending, int& requests) {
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

// Each request taken is answered at once; a start that has given up waiting has closed its end,
// and the answer is lost without harm.
void AnswerTaken(int fd, int requests) {
    for (; requests > 0; --requests) ::send(fd, kTakenReply.data(), kTakenReply.size(), MSG_NOSIGNAL);
}

// The connection is answered and, when over, closed before the command runs, and not touched
// afterwards: the command may run a nested event loop.
void ServeConnection(int fd, const std::string& commandItemName, QObject* owner) {
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, owner);
    auto pending = std::make_shared<std::string>();
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, pending, commandItemName] {
        int requests = 0;
        const bool goesOn = ReadRequests(static_cast<int>(notifier->socket()), *pending, requests);
        AnswerTaken(static_cast<int>(notifier->socket()), requests);
        if (!goesOn) {
            notifier->setEnabled(false);
            ::close(static_cast<int>(notifier->socket()));
            notifier->deleteLater();
        }
        const std::string command = commandItemName;
        for (; requests > 0; --requests)
            _RuntimeDispatch([&command]() -> Variant { return _ChooseMenuItem(command); });
    });
}

// A connection from another user's process is closed unread.
void AcceptConnections(int listening, const std::string& commandItemName, QObject* owner) {
    for (int fd; (fd = ::accept4(listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) {
        if (PeerIsThisUser(fd))
            ServeConnection(fd, commandItemName, owner);
        else
            ::close(fd);
    }
}

void Listen(const std::string& path, const std::string& commandItemName) {
    sockaddr_un address;
    FileDescriptor fd = NewSocket(SOCK_NONBLOCK);
    if (fd.get() < 0 || !SocketAddress(path, address) ||
        ::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd.get(), 16) != 0)
        return;
    auto* notifier = new QSocketNotifier(fd.release(), QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, commandItemName] {
        AcceptConnections(static_cast<int>(notifier->socket()), commandItemName, notifier);
    });
    // Removed before it is closed, so that the next start never finds it left behind.
    QObject::connect(
        QCoreApplication::instance(), &QCoreApplication::aboutToQuit, notifier,
        [notifier, path] {
            ::unlink(path.c_str());
            notifier->setEnabled(false);
            ::close(static_cast<int>(notifier->socket()));
        },
        Qt::SingleShotConnection);
}

}  // namespace

bool _HandOverToRunningInstance(std::string_view commandItemName) {
    static bool listening = false;
    if (listening || !QCoreApplication::instance()) return false;
    const std::string folder = _PrivateRuntimeFolder();
    if (folder.empty()) return false;
    const std::string path = folder + SocketName();
    StartLock lock(path + ".lock");
    switch (TellRunningInstance(path)) {
    case Contact::HandedOver:
        return true;
    case Contact::LeftBehind:
        ::unlink(path.c_str());  // by a program that has ended: connecting to it is refused
        break;
    case Contact::NoneRunning:
        break;
    case Contact::Unanswered:  // the running program keeps its socket, and may still serve the request
    case Contact::Unusable:
        return false;  // start without listening: the socket is not ours to take over
    }
    Listen(path, std::string(commandItemName));
    listening = true;
    return false;
}
