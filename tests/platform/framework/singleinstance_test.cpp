#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

#include "Application.h"
#include "Menu.h"
#include "Runtime.h"

namespace {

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

QString SocketPathIn(const QString& runtimeFolder) {
    return runtimeFolder + "/quoravellian.sock";
}

// A socket file whose program has ended: connecting to it is refused.
void LeaveStaleSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.toLocal8Bit().constData(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

template <class Done>
bool HandleEventsUntil(Done done) {
    QDeadlineTimer deadline(20000);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

TEST(SingleInstance, TheFirstInstanceTakesOverAStaleSocketAndServesOpenRequests) {
    const QString path = SocketPathIn(qEnvironmentVariable("XDG_RUNTIME_DIR"));
    LeaveStaleSocket(path);
    auto app = RegisterAppWithOpenCommand();
    ASSERT_FALSE(_HandOverToRunningInstance("File開く"));

    QLocalSocket second;
    second.connectToServer(path);
    ASSERT_TRUE(second.waitForConnected(5000)) << second.errorString().toStdString();
    second.write("open\nsomething else\nopen\n");
    second.flush();
    EXPECT_TRUE(HandleEventsUntil([&] { return app->opened == 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(app->opened, 2);
    _RuntimeRegisterAppObject(nullptr);
}

void PrintingStartup() {
    std::puts("startup ran");
    std::fflush(stdout);
}

// Run only as the second process of the test below.
TEST(SingleInstance, DISABLED_SecondStart) {
    _RunFrameworkInitialization(RuntimeCreateDelegate(&PrintingStartup, nullptr, "(  )"));
    std::puts("initialization returned");
}

TEST(SingleInstance, ASecondStartHandsOverAndExitsAtOnce) {
    QTemporaryDir runtimeFolder;
    QLocalServer running;
    ASSERT_TRUE(running.listen(SocketPathIn(runtimeFolder.path())));

    QProcess second;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", runtimeFolder.path());
    second.setProcessEnvironment(environment);
    second.start(QCoreApplication::applicationFilePath(),
                 {"--gtest_also_run_disabled_tests", "--gtest_filter=SingleInstance.DISABLED_SecondStart"});
    QLocalSocket* connection = nullptr;
    QByteArray received;
    HandleEventsUntil([&] {
        if (!connection) connection = running.nextPendingConnection();
        if (connection) received += connection->readAll();
        return second.state() == QProcess::NotRunning && received.endsWith('\n');
    });
    EXPECT_EQ(received, "open\n");
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    const QByteArray output = second.readAllStandardOutput();
    EXPECT_FALSE(output.contains("startup ran")) << output.toStdString();
    EXPECT_FALSE(output.contains("initialization returned")) << output.toStdString();
}

}  // namespace
