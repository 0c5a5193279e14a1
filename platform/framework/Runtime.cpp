#include "Runtime.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <thread>

#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <QSocketNotifier>

#include "Application.h"
#include "SystemTray.h"

namespace {

ProgramIdentity gIdentity;
std::int32_t gExitStatus = 0;
bool gQuitRequested = false;
DelegateRef gExceptionHelper;
std::shared_ptr<Application> gAppObject;

// An exception caught by the runtime, handed back as an object; it keeps the original so that
// nothing about it is lost.
class CaughtException : public RuntimeException {
public:
    CaughtException(std::string message, std::exception_ptr original)
        : RuntimeException(std::move(message)), original_(std::move(original)) {}

private:
    std::exception_ptr original_;
};

void ReportUnhandled(const char* what) {
    std::cerr << gIdentity.displayName << ": unhandled exception: " << what << std::endl;
    gExitStatus = 1;
}

// SIGINT, SIGTERM, SIGHUP (the terminal closed) and SIGQUIT leave the event loop, so that the
// program ends as after Quit: the handler only writes a byte into a socket pair, and the event
// loop reads it and quits. A second quit signal takes its default action, so that a program whose
// event loop is stuck still ends. A signal ignored when the program started (nohup, a shell's
// background job) stays ignored.
constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
int gSignalSockets[2] = {-1, -1};
std::atomic<int> gQuitSignalsReceived = 0;
static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");

extern "C" void OnQuitSignal(int signal) {
    if (gQuitSignalsReceived.fetch_add(1) > 0) {
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        ::sigaction(signal, &fallback, nullptr);
        ::raise(signal);  // taken when the handler returns
        return;
    }
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] auto written = ::write(gSignalSockets[0], &byte, 1);
    errno = savedErrno;
}

bool IgnoredAtStart(int signal) {
    struct sigaction current {};
    return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void InstallQuitSignals() {
    static bool installed = false;
    if (installed || !QCoreApplication::instance()) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gSignalSockets) != 0) return;
    installed = true;
    auto* notifier = new QSocketNotifier(gSignalSockets[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char buffer[64];
        while (::read(gSignalSockets[1], buffer, sizeof buffer) > 0) {
        }
        _RuntimeQuit();
    });
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kQuitSignals)
        if (!IgnoredAtStart(signal)) ::sigaction(signal, &action, nullptr);
}

void EnsureApplication() {
    if (QCoreApplication::instance()) return;
    // fontconfig reads its XML configuration when the first text is laid out, a good part of a
    // start: it reads it on a thread of its own while Qt connects to the display.
    std::thread fonts([] { FcInit(); });
    // The program reads no command line; Qt gets a fixed one. Kept for the life of the process.
    static int argc = 1;
    static std::string name = gIdentity.fileStem;
    static char* argv[] = {name.data(), nullptr};
    new QApplication(argc, argv);
    fonts.join();
}

struct DispatchCall {
    const std::function<Variant()>* handler;
    Variant result;
};

void RunDispatchCall(void* argument) {
    auto* call = static_cast<DispatchCall*>(argument);
    call->result = (*call->handler)();
}

// Runs the call through the installed exception routine and gives back what it caught.
ObjectRef RunThroughHelper(DispatchCall& call) {
    if (!gExceptionHelper)
        return _CallFunctionWithExceptionHandling(reinterpret_cast<void*>(&RunDispatchCall), &call);
    Variant caught = gExceptionHelper->Invoke({reinterpret_cast<void*>(&RunDispatchCall), static_cast<void*>(&call)});
    auto object = std::get_if<ObjectRef>(&caught);
    return object ? *object : nullptr;
}

}  // namespace

void RuntimeInit(ProgramIdentity identity) {
    gIdentity = std::move(identity);
    RuntimeInit();
}

void RuntimeInit() {
    gExitStatus = 0;
    gQuitRequested = false;
    gQuitSignalsReceived = 0;
}

const ProgramIdentity& RuntimeProgramIdentity() {
    return gIdentity;
}

std::int32_t RuntimeExit() {
    return gExitStatus;
}

ObjectRef _CallFunctionWithExceptionHandling(void* routine, void* argument) {
    try {
        reinterpret_cast<void (*)(void*)>(routine)(argument);
        return nullptr;
    } catch (const std::exception& exception) {
        return std::make_shared<CaughtException>(exception.what(), std::current_exception());
    } catch (...) {
        return std::make_shared<CaughtException>("an exception of unknown type", std::current_exception());
    }
}

void _RuntimeSetExceptionHelper(DelegateRef helper) {
    gExceptionHelper = std::move(helper);
}

void _RunFrameworkInitialization(DelegateRef startup) {
    EnsureApplication();
    QApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::setApplicationName(QString::fromStdString(gIdentity.displayName));
    // Before the single-instance socket exists: a quit signal from then on removes it on the way out.
    InstallQuitSignals();
    const std::string& openItem = gIdentity.openCommandItem;
    if (!openItem.empty() && _HandOverToRunningInstance(openItem)) std::exit(0);
    if (startup) startup->Invoke({});
    _RuntimeDispatch([]() -> Variant {
        if (auto application = _GetAppObject()) application->Event_Open();
        return std::monostate{};
    });
    _ShowInSystemTray(openItem);
}

void _RuntimeRun() {
    if (!QCoreApplication::instance()) return;
    InstallQuitSignals();
    if (!gQuitRequested) QCoreApplication::exec();
    gQuitRequested = false;
}

void _RuntimeQuit() {
    gQuitRequested = true;
    // exit() rather than quit(): it also leaves nested loops such as a modal window's.
    QCoreApplication::exit(0);
}

bool _RuntimeQuitting() {
    return gQuitRequested || gQuitSignalsReceived > 0;
}

void _UnhandledException(const std::exception& exception) {
    ReportUnhandled(exception.what());
}

Variant _RuntimeDispatch(const std::function<Variant()>& handler) {
    DispatchCall call{&handler, std::monostate{}};
    ObjectRef caught;
    try {
        caught = RunThroughHelper(call);
    } catch (const std::exception& exception) {
        caught = std::make_shared<CaughtException>(exception.what(), std::current_exception());
    } catch (...) {
        caught = std::make_shared<CaughtException>("an exception of unknown type", std::current_exception());
    }
    if (!caught) return call.result;
    auto exception = std::dynamic_pointer_cast<std::exception>(caught);
    ReportUnhandled(exception ? exception->what() : caught->_ClassName());
    _RuntimeQuit();
    return std::monostate{};
}

void _RuntimeRegisterAppObject(std::shared_ptr<Application> application) {
    gAppObject = std::move(application);
}

std::shared_ptr<Application> _GetAppObject() {
    return gAppObject;
}

std::int32_t RuntimeStringCompare(std::string_view left, std::string_view right) {
    const int order = left.compare(right);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

void RuntimeBackgroundTask() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}
