#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include "Menu.h"
#include "Runtime.h"

namespace {

constexpr int kConnectTimeoutMs = 1000;
constexpr qint64 kLongestMessage = 64;

// The user's own socket: in the private runtime folder, else a per-user name in /tmp.
QString SocketPath() {
    const QByteArray runtimeFolder = qgetenv("XDG_RUNTIME_DIR");
    if (!runtimeFolder.isEmpty()) return QFile::decodeName(runtimeFolder) + QStringLiteral("/quoravellian.sock");
    return QStringLiteral("/tmp/quoravellian-%1.sock").arg(::getuid());
}

enum class Contact { HandedOver, Refused, NoServer };

Contact TellRunningInstance(const QString& path) {
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return socket.error() == QLocalSocket::ConnectionRefusedError ? Contact::Refused : Contact::NoServer;
    socket.write("open\n");
    socket.waitForBytesWritten(kConnectTimeoutMs);
    socket.disconnectFromServer();
    return Contact::HandedOver;
}

// The socket is not touched once a command runs: the command may run a nested event loop in which
// the socket is deleted.
void ServeRequests(QLocalSocket* socket, std::string commandItemName) {
    int requests = 0;
    while (socket->canReadLine())
        if (socket->readLine().trimmed() == "open") ++requests;
    if (socket->bytesAvailable() > kLongestMessage) socket->abort();
    for (; requests > 0; --requests)
        _RuntimeDispatch([&commandItemName]() -> Variant { return _ChooseMenuItem(commandItemName); });
}

void Listen(const QString& path, std::string commandItemName) {
    auto* server = new QLocalServer(QCoreApplication::instance());
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        delete server;
        return;
    }
    // Closing removes the socket file, so the next start need not find a stale one.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, server, &QLocalServer::close);
    QObject::connect(server, &QLocalServer::newConnection, server, [server, commandItemName] {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket,
                             [socket, commandItemName] { ServeRequests(socket, commandItemName); });
            ServeRequests(socket, commandItemName);
        }
    });
}

}  // namespace

bool _HandOverToRunningInstance(std::string_view commandItemName) {
    static bool listening = false;
    if (listening || !QCoreApplication::instance()) return false;
    const QString path = SocketPath();
    // Two instances starting at once must not both take the socket over.
    QLockFile startLock(path + QStringLiteral(".lock"));
    startLock.tryLock(kConnectTimeoutMs);
    switch (TellRunningInstance(path)) {
    case Contact::HandedOver:
        return true;
    case Contact::Refused:
        QLocalServer::removeServer(path);  // left behind by an instance that has ended
        break;
    case Contact::NoServer:
        break;
    }
    Listen(path, std::string(commandItemName));
    listening = true;
    return false;
}
