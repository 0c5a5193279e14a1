/*
 * Tests the runtime layer: byte-wise string comparison, variant text, the class registry and its
 * isa chains, delegates built from signature strings, exception reporting, event-loop dispatch,
 * start-up, and quit signals. Many tests share process-wide state such as the exit status, the
 * exception helper and the registered application object. Such tests call RuntimeInit first, and
 * they clear what they registered afterward. Event-loop tests queue work on zero-delay timers and
 * run the loop through RunLoopLeftByItself, whose safety timer turns a hang into a failure. The
 * quit-signal test starts this same binary again as a child that runs a disabled test whose loop
 * never returns.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QIcon>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include "Application.h"
#include "FolderItem.h"
#include "Picture.h"
#include "Runtime.h"

namespace {

using Strings = std::vector<std::string>;

// A registered class whose members give delegates routines of several shapes. Handle takes an
// object and returns Boolean, MenuAction takes nothing and returns Boolean, Plain returns nothing,
// and Self returns its own class.
class Target : public Object {
    FRAMEWORK_CLASS("Target.Target")
public:
    bool Handle(std::shared_ptr<FolderItem> item) {
        received = std::move(item);
        return true;
    }
    // Counts the call and returns true, so a delegate's result shows whether the call reached the
    // object.
    bool MenuAction() { return ++calls > 0; }
    void Plain() { ++calls; }
    std::shared_ptr<Target> Self(std::shared_ptr<Target> other) { return other; }

    int calls = 0;
    FolderItemRef received;
};

// ---------------------------------------------------------------------------------------------

TEST(Runtime, StringCompareIsExactAndBytewise) {
    struct Case {
        std::string left, right;
        int expected;
    };
    // Results are -1, 0 or 1, and bytes compare as unsigned values. So "A" sorts before "a", "é"
    // (first byte 0xC3) after "e", and 0xFF after "a". The embedded-NUL case shows the whole
    // length is compared, not only up to a terminator.
    const Case cases[] = {
        {"", "", 0},    {"File開く", "File開く", 0}, {"a", "b", -1},  {"b", "a", 1},
        {"A", "a", -1}, {"a", "ab", -1},            {"é", "e", 1},   {"\xFF", "a", 1},
        {std::string("a\0b", 3), std::string("a\0c", 3), -1},
    };
    for (const auto& c : cases) EXPECT_EQ(RuntimeStringCompare(c.left, c.right), c.expected) << c.left << "|" << c.right;
}

TEST(Runtime, VariantsConvertToText) {
    // An empty variant and an object both give an empty string, and Booleans are spelled True and
    // False.
    EXPECT_EQ(VariantToString(Variant{}), "");
    EXPECT_EQ(VariantToString(true), "True");
    EXPECT_EQ(VariantToString(false), "False");
    EXPECT_EQ(VariantToString(std::int32_t{-42}), "-42");
    EXPECT_EQ(VariantToString(2.5), "2.5");
    EXPECT_EQ(VariantToString(ObjectRef(std::make_shared<Target>())), "");
    EXPECT_EQ(std::get<std::string>(StringToVariant("text")), "text");
}

TEST(Registry, FrameworkClassesFormTheirIsaChains) {
    _RegisterFrameworkClasses();
    struct Case {
        const char* className;
        const char* ancestor;
        bool expected;
    };
    // Chains follow each class's registered base up to Object. An unregistered name still counts
    // as its own ancestor but not as an Object.
    const Case cases[] = {
        {"ToolButton", "ToolItem", true},      {"ToolButton", "Object", true},
        {"Toolbar", "RectControl", true},      {"Toolbar", "Control", true},
        {"Toolbar", "ToolItem", false},        {"QuitMenuItem", "MenuItem", true},
        {"MenuBar", "MenuItem", true},         {"MenuItem", "MenuBar", false},
        {"NilObjectException", "RuntimeException", true},
        {"IllegalCastException", "Object", true},
        {"Window", "Control", false},          {"_SystemClass", "Object", true},
        {"Unregistered.Thing", "Unregistered.Thing", true},
        {"Unregistered.Thing", "Object", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RuntimeClassIsa(c.className, c.ancestor), c.expected) << c.className << " isa " << c.ancestor;
    ASSERT_NE(RuntimeLookupClass("TextArea"), nullptr);
    EXPECT_EQ(RuntimeLookupClass("TextArea")->base, "RectControl");
    EXPECT_EQ(RuntimeLookupClass("Unregistered.Thing"), nullptr);
}

TEST(Registry, ObjectsAreJudgedByTheirRegisteredClass) {
    _RegisterFrameworkClasses();
    // Registers Target's class name with Application as its base. The object is then judged by
    // that registered chain, although in C++ it derives only from Object. A null object is of no
    // class.
    RuntimeRegisterClass({"Target.Target", "Application", {}, {}});
    ObjectRef target = std::make_shared<Target>();
    EXPECT_TRUE(RuntimeObjectIsa(target, "Application"));
    EXPECT_TRUE(RuntimeObjectIsa(target, "Object"));
    EXPECT_FALSE(RuntimeObjectIsa(target, "Window"));
    EXPECT_FALSE(RuntimeObjectIsa(nullptr, "Object"));
}

// ---------------------------------------------------------------------------------------------

TEST(Delegates, SignaturesAreParsed) {
    struct Case {
        const char* signature;
        Strings parameters;
        std::string result;
    };
    // Blanks around the parentheses, commas and the as keyword are ignored. Dotted and non-ASCII
    // names stay whole, and a missing as clause gives an empty result.
    const Case cases[] = {
        {"(  )", {}, ""},
        {"()", {}, ""},
        {"(  ) as Boolean", {}, "Boolean"},
        {"( Toolbar1, ToolItem )", {"Toolbar1", "ToolItem"}, ""},
        {"(Toolbar1,ToolItem)", {"Toolbar1", "ToolItem"}, ""},
        {"( Ptr, Ptr ) as Object", {"Ptr", "Ptr"}, "Object"},
        {"  ( RecTextWin.RecTextWin )  as  Object  ", {"RecTextWin.RecTextWin"}, "Object"},
        {"( 設定 )", {"設定"}, ""},
    };
    for (const auto& c : cases) {
        // Both outputs start stale, so each case also checks that _ParseSignature replaces them,
        // even with empty values.
        Strings parameters{"stale"};
        std::string result = "stale";
        _ParseSignature(c.signature, parameters, result);
        EXPECT_EQ(parameters, c.parameters) << c.signature;
        EXPECT_EQ(result, c.result) << c.signature;
    }
}

TEST(Delegates, MalformedSignaturesAreRejected) {
    // Each string breaks one rule: a missing or doubled parenthesis, an empty or blank-separated
    // parameter, a missing, doubled or misspelled result clause, or a separator other than a
    // comma. The Delegate constructor must refuse the same strings.
    for (auto signature : {"", "  ", "Toolbar1", "( a", "a )", "( a, )", "( , a )", "( a b )", "( a ) as",
                           "( a ) as B C", "( a ) returns B", "(( a ))", "( a ) asB", "( a; b )"}) {
        Strings parameters;
        std::string result;
        EXPECT_THROW(_ParseSignature(signature, parameters, result), InvalidArgumentException) << signature;
        EXPECT_THROW(std::make_shared<Delegate>(signature, nullptr), InvalidArgumentException) << signature;
    }
}

TEST(Delegates, TheSignatureMustFitTheRoutine) {
    auto target = std::make_shared<Target>();
    // A signature fits when its parameter count and result match the routine. A class may be named
    // bare or dotted, and an object result may be given as the routine's own class or as Object.
    EXPECT_NO_THROW(RuntimeCreateDelegate(&Target::MenuAction, target, "(  ) as Boolean"));
    EXPECT_NO_THROW(RuntimeCreateDelegate(&Target::Handle, target, "( FolderItem ) as Boolean"));
    EXPECT_NO_THROW(RuntimeCreateDelegate(&Target::Self, target, "( Target ) as Target.Target"));
    EXPECT_NO_THROW(RuntimeCreateDelegate(&Target::Self, target, "( Target.Target ) as Object"));
    // A free function with a null target uses Ptr for its raw-pointer parameters and Object for
    // its returned object.
    EXPECT_NO_THROW(RuntimeCreateDelegate(&_CallFunctionWithExceptionHandling, nullptr, "( Ptr, Ptr ) as Object"));

    // Each signature breaks the fit of Handle: the wrong count, the wrong class, a missing or
    // wrong result, or an unknown class name.
    for (auto signature : {"( FolderItem, FolderItem ) as Boolean", "(  ) as Boolean", "( Picture ) as Boolean",
                           "( FolderItem )", "( FolderItem ) as Integer", "( FolderItem ) as Object",
                           "( Item ) as Boolean"})
        EXPECT_THROW(RuntimeCreateDelegate(&Target::Handle, target, signature), InvalidArgumentException)
            << signature;
    // A routine without a result cannot claim Boolean, a Boolean routine cannot claim no result,
    // and a misspelled class is refused.
    EXPECT_THROW(RuntimeCreateDelegate(&Target::Plain, target, "(  ) as Boolean"), InvalidArgumentException);
    EXPECT_THROW(RuntimeCreateDelegate(&Target::MenuAction, target, "(  )"), InvalidArgumentException);
    EXPECT_THROW(RuntimeCreateDelegate(&Target::Self, target, "( Targ ) as Object"), InvalidArgumentException);
}

TEST(Delegates, ArgumentsOfTheWrongClassRaiseIllegalCast) {
    _RegisterFrameworkClasses();
    auto target = std::make_shared<Target>();
    auto handler = RuntimeCreateDelegate(&Target::Handle, target, "( FolderItem ) as Boolean");
    ObjectRef picture = std::make_shared<Picture>(QImage());
    // An object of the wrong class and a string both raise IllegalCastException, and too few
    // arguments raise InvalidArgumentException. received staying null shows the routine never ran.
    EXPECT_THROW(handler->Invoke({picture}), IllegalCastException);
    EXPECT_THROW(handler->Invoke({std::string("/tmp")}), IllegalCastException);
    EXPECT_THROW(handler->Invoke({}), InvalidArgumentException);
    EXPECT_EQ(target->received, nullptr);

    ObjectRef item = std::make_shared<FolderItem>("/tmp");
    EXPECT_EQ(handler->Invoke({item}), Variant(true));
    EXPECT_EQ(target->received, item);
    EXPECT_EQ(handler->Invoke({Variant{}}), Variant(true));  // nil stays nil
    EXPECT_EQ(target->received, nullptr);
}

TEST(Delegates, ADelegateDoesNotKeepItsTargetAlive) {
    auto target = std::make_shared<Target>();
    std::weak_ptr<Target> watch = target;
    // The delegate must not own its target. After the last shared_ptr is reset, invoking returns
    // false instead of calling the object.
    auto handler = RuntimeCreateDelegate(&Target::MenuAction, target, "(  ) as Boolean");
    EXPECT_EQ(handler->Invoke({}), Variant(true));
    EXPECT_EQ(target->calls, 1);
    target.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(handler->Invoke({}), Variant(false));
}

// ---------------------------------------------------------------------------------------------

void Throwing(void*) {
    // Throws a framework exception with a message, for the helper to catch.
    throw NilObjectException("nil here");
}
void Counting(void* counter) {
    ++*static_cast<int*>(counter);
}

TEST(Exceptions, TheHelperGivesBackWhatTheRoutineRaised) {
    auto helper = RuntimeCreateDelegate(&_CallFunctionWithExceptionHandling, nullptr, "( Ptr, Ptr ) as Object");
    int counter = 0;
    // The routine's address travels as a void* argument. A routine that returns normally gives
    // back a null object, and the counter shows it ran once.
    EXPECT_EQ(helper->Invoke({reinterpret_cast<void*>(&Counting), static_cast<void*>(&counter)}), Variant(ObjectRef()));
    EXPECT_EQ(counter, 1);

    // Called directly, the helper returns the caught exception as an object of a RuntimeException
    // class, with its message kept.
    auto caught = _CallFunctionWithExceptionHandling(reinterpret_cast<void*>(&Throwing), nullptr);
    ASSERT_NE(caught, nullptr);
    EXPECT_TRUE(RuntimeObjectIsa(caught, "RuntimeException"));
    EXPECT_STREQ(Need(std::dynamic_pointer_cast<std::exception>(caught)).what(), "nil here");
}

// Runs the event loop with a safety timer; true when the loop was left by something else.
bool RunLoopLeftByItself() {
    // Set only by the safety timer, so a timeout can be told apart from a quit made by the code
    // under test.
    bool timedOut = false;
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [&] {
        timedOut = true;
        _RuntimeQuit();
    });
    // After 10000 ms a stuck loop is quit and the test fails.
    safety.start(10000);
    _RuntimeRun();
    return !timedOut;
}

// Every test runs twice, with the exception helper installed and without it, so dispatch must
// behave the same both ways.
class Dispatch : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        RuntimeInit();
        _RuntimeSetExceptionHelper(GetParam() ? RuntimeCreateDelegate(&_CallFunctionWithExceptionHandling, nullptr,
                                                                       "( Ptr, Ptr ) as Object")
                                              : nullptr);
    }
    void TearDown() override {
        _RuntimeSetExceptionHelper(nullptr);
        // Resets the exit status left by a test whose handler threw.
        RuntimeInit();
    }
};

TEST_P(Dispatch, GivesTheHandlersResult) {
    // Outside a running loop, _RuntimeDispatch returns the handler's value and the exit status
    // stays 0.
    EXPECT_EQ(_RuntimeDispatch([] { return Variant(std::int32_t{7}); }), Variant(std::int32_t{7}));
    EXPECT_EQ(RuntimeExit(), 0);
}

TEST_P(Dispatch, AnEscapingExceptionIsReportedAndLeavesTheLoop) {
    bool ranOn = false;
    // Runs once the loop starts. The thrown exception must stop inside _RuntimeDispatch, which
    // returns an empty variant so the code after it still runs. The exception is reported on
    // stderr, the loop is quit and the exit status becomes 1.
    QTimer::singleShot(0, [&] {
        Variant result = _RuntimeDispatch([]() -> Variant { throw InvalidArgumentException("boom in handler"); });
        EXPECT_EQ(result, Variant{});
        ranOn = true;
    });
    testing::internal::CaptureStderr();
    EXPECT_TRUE(RunLoopLeftByItself());
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ranOn);
    EXPECT_NE(reported.find("Quoravellian: unhandled exception: boom in handler"), std::string::npos) << reported;
    EXPECT_EQ(RuntimeExit(), 1);
}

TEST_P(Dispatch, AnExceptionInANestedLoopLeavesEveryLoop) {
    // The outer handler runs a nested loop, and the inner handler throws inside it.
    // RunLoopLeftByItself returning true shows that both the nested loop and the main loop were
    // left.
    QTimer::singleShot(0, [] {
        _RuntimeDispatch([]() -> Variant {
            QEventLoop modal;
            QTimer::singleShot(0, [] { _RuntimeDispatch([]() -> Variant { throw std::runtime_error("inner"); }); });
            modal.exec();
            return std::monostate{};
        });
    });
    testing::internal::CaptureStderr();
    EXPECT_TRUE(RunLoopLeftByItself());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("inner"), std::string::npos);
    EXPECT_EQ(RuntimeExit(), 1);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutHelper, Dispatch, ::testing::Bool());

TEST(Exceptions, UnhandledExceptionReportsAndSetsTheExitStatus) {
    RuntimeInit();
    testing::internal::CaptureStderr();
    // The report for a default-made exception contains its class name. The RuntimeInit that
    // follows must bring the status back to 0.
    _UnhandledException(NilObjectException());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("unhandled exception: NilObjectException"),
              std::string::npos);
    EXPECT_EQ(RuntimeExit(), 1);
    RuntimeInit();
    EXPECT_EQ(RuntimeExit(), 0);
}

// ---------------------------------------------------------------------------------------------

Strings gStartLog;

// Logs its Open event into gStartLog, and can throw from Open to test how initialization handles
// that.
class LoggingApp : public Application {
    FRAMEWORK_CLASS("LoggingApp.LoggingApp")
public:
    void Event_Open() override {
        gStartLog.push_back("open");
        if (throwInOpen) throw RuntimeException("open failed");
    }
    bool throwInOpen = false;
};

void LoggingStartup() {
    gStartLog.push_back("startup");
    // Registers the application object that _RunFrameworkInitialization sends Open to once this
    // start-up routine returns, as the logged order shows.
    _RuntimeRegisterAppObject(std::make_shared<LoggingApp>());
}

void FailingStartup() {
    throw RuntimeException("startup failed");
}

TEST(Initialization, RunsStartupThenRaisesOpen) {
    RuntimeInit();
    gStartLog.clear();
    // Set to true first, so that false afterward shows initialization turned it off.
    QApplication::setQuitOnLastWindowClosed(true);
    _RunFrameworkInitialization(RuntimeCreateDelegate(&LoggingStartup, nullptr, "(  )"));
    EXPECT_EQ(gStartLog, (Strings{"startup", "open"}));
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
    EXPECT_EQ(QCoreApplication::applicationName(), "Quoravellian");
    EXPECT_EQ(RuntimeExit(), 0);
    // Unregistered so later tests do not send Open to this object.
    _RuntimeRegisterAppObject(nullptr);
}

TEST(Initialization, AFailingStartupReachesTheCaller) {
    // An exception from the start-up routine itself is not held back like a handler's: it reaches
    // the caller.
    EXPECT_THROW(_RunFrameworkInitialization(RuntimeCreateDelegate(&FailingStartup, nullptr, "(  )")),
                 RuntimeException);
}

TEST(Initialization, AnExceptionInOpenEndsTheRunBeforeItStarts) {
    RuntimeInit();
    auto app = std::make_shared<LoggingApp>();
    app->throwInOpen = true;
    _RuntimeRegisterAppObject(app);
    testing::internal::CaptureStderr();
    // With no start-up delegate, Open still goes to the registered object. Its exception is
    // reported at once and a quit is queued, so the next loop run leaves by itself with exit
    // status 1.
    _RunFrameworkInitialization(nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("open failed"), std::string::npos);
    EXPECT_TRUE(RunLoopLeftByItself());
    EXPECT_EQ(RuntimeExit(), 1);
    _RuntimeRegisterAppObject(nullptr);
    RuntimeInit();
}

// An icon theme whose one icon is an SVG, as on desktops whose themes have SVG icons only.
class SvgOnlyIconTheme {
public:
    SvgOnlyIconTheme() {
        // Writes an index that declares one scalable folder holding one SVG icon, so the theme
        // yields an icon only when an SVG engine is loaded.
        QDir(folder_.path()).mkpath("svg-only/scalable");
        Write("svg-only/index.theme", "[Icon Theme]\nName=svg-only\nDirectories=scalable\n\n"
                                      "[scalable]\nSize=48\nMinSize=8\nMaxSize=512\nType=Scalable\n");
        Write("svg-only/scalable/probe.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='48' height='48'>"
                                             "<rect width='48' height='48' fill='red'/></svg>\n");
    }
    bool Valid() const { return folder_.isValid(); }
    // Makes it the theme; Qt's icon loader wakes then and looks for its icon engines.
    void Use() const {
        QIcon::setThemeSearchPaths({folder_.path()});
        QIcon::setThemeName("svg-only");
    }

private:
    void Write(const QString& name, const QByteArray& content) {
        QFile file(folder_.filePath(name));
        // A failed open leaves the file unwritten, and Valid checks only the folder.
        if (file.open(QIODevice::WriteOnly)) file.write(content);
    }
    QTemporaryDir folder_;
};

// Delegate routines here take no arguments, so the start-up routine reaches the test's theme
// through this pointer.
const SvgOnlyIconTheme* gTheme = nullptr;
QIcon gIconAtStartup;

// Windows are built at start-up, and their menus and text areas are the first to ask for theme icons.
void StartupAskingForAThemeIcon() {
    gTheme->Use();
    gIconAtStartup = QIcon::fromTheme("probe");
}

// Looks in the iconengines folder under each library path for a plug-in file with svg in its name.
bool SvgIconEngineInstalled() {
    for (const QString& folder : QCoreApplication::libraryPaths())
        if (!QDir(folder + "/iconengines").entryList({"*svg*"}, QDir::Files).isEmpty()) return true;
    return false;
}

std::string Joined(const QStringList& folders) { return folders.join(' ').toStdString(); }

// Qt's icon loader decides when it wakes whether it can read SVG icons, and keeps to it for the
// life of the process: start-up must see every plug-in folder that Qt has.
TEST(Initialization, StartupSeesEveryPluginFolder) {
    const QStringList qtFolders = QCoreApplication::libraryPaths();
    // Qt's own plug-in folder must be on the list before start-up, or the comparisons below would
    // prove nothing.
    ASSERT_TRUE(qtFolders.contains(QLibraryInfo::path(QLibraryInfo::PluginsPath))) << Joined(qtFolders);
    const SvgOnlyIconTheme theme;
    ASSERT_TRUE(theme.Valid());
    gTheme = &theme;
    RuntimeInit();
    _RunFrameworkInitialization(RuntimeCreateDelegate(&StartupAskingForAThemeIcon, nullptr, "(  )"));
    // The library paths must be unchanged after initialization and again after pending events run.
    EXPECT_EQ(Joined(QCoreApplication::libraryPaths()), Joined(qtFolders));
    QCoreApplication::processEvents();
    EXPECT_EQ(Joined(QCoreApplication::libraryPaths()), Joined(qtFolders));
    gTheme = nullptr;
    // The path checks come first because they hold whether or not the engine is installed. The
    // icon checks only mean something with the engine present.
    if (!SvgIconEngineInstalled()) GTEST_SKIP() << "Qt's SVG icon engine is not installed";
    EXPECT_FALSE(gIconAtStartup.isNull());
    EXPECT_FALSE(QIcon::fromTheme("probe").isNull()) << "the theme's SVG icons are gone for the process's life";
}

class QuitSignal : public ::testing::TestWithParam<int> {};

TEST_P(QuitSignal, LeavesTheEventLoop) {
    RuntimeInit();
    // The signal is raised from inside the running loop. Its handler must quit the loop with exit
    // status 0 rather than end the process.
    QTimer::singleShot(0, [] { std::raise(GetParam()); });
    EXPECT_TRUE(RunLoopLeftByItself());
    EXPECT_EQ(RuntimeExit(), 0);
}

// SIGHUP comes when the terminal the program was started from is closed.
INSTANTIATE_TEST_SUITE_P(Each, QuitSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

// Run only as the process of the test below: its event loop gets stuck in a handler.
TEST(StuckLoop, DISABLED_Program) {
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);  // SIGQUIT's default action would leave a core file
    RuntimeInit();
    QTimer::singleShot(0, [] {
        // Tells the parent process that the handler has been reached.
        std::puts("stuck");
        std::fflush(stdout);
        // pause in an endless loop keeps this handler from ever returning, so the event loop
        // cannot act on a quit.
        for (;;) ::pause();
    });
    _RuntimeRun();
}

// The first quit signal waits for the event loop; when the loop is stuck, a second one (Ctrl+C or
// Ctrl+\ again) ends the program as it would end without a handler.
TEST(QuitSignals, ASecondOneEndsAProgramWhoseLoopIsStuck) {
    struct Case {
        int first, second;
    };
    // Some pairs use a different second signal, so any quit signal counts as the second one.
    const Case cases[] = {{SIGINT, SIGINT}, {SIGINT, SIGQUIT}, {SIGTERM, SIGTERM}, {SIGHUP, SIGINT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(sigabbrev_np(c.first)) + " then " + sigabbrev_np(c.second));
        QProcess program;
        program.start(QCoreApplication::applicationFilePath(),
                      {"--gtest_also_run_disabled_tests", "--gtest_filter=StuckLoop.DISABLED_Program"});
        // Reads until the child prints stuck, or until no output comes for ten seconds.
        while (!program.readAllStandardOutput().contains("stuck") && program.waitForReadyRead(10000)) {
        }
        const auto pid = static_cast<pid_t>(program.processId());
        ASSERT_TRUE(program.state() == QProcess::Running && pid > 0) << "the program did not get stuck";
        ::kill(pid, c.first);
        // The child still running after 300 ms shows the first signal only asked the event loop to
        // quit.
        EXPECT_FALSE(program.waitForFinished(300)) << "the first signal did not wait for the event loop";
        ::kill(pid, c.second);
        EXPECT_TRUE(program.waitForFinished(10000));
        // CrashExit with the second signal's number as the exit code means the child died of that
        // signal.
        EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(program.exitCode(), c.second) << "the signal that ended it";
        // Killed in case it is still running, so no child outlives its case.
        program.kill();
        program.waitForFinished();
    }
}

TEST(Runtime, BackgroundTaskHandlesPendingEvents) {
    bool handled = false;
    QTimer::singleShot(0, [&] { handled = true; });
    // At most 100 calls. Each must handle pending events, so the zero-delay timer fires.
    for (int i = 0; i < 100 && !handled; ++i) RuntimeBackgroundTask();
    EXPECT_TRUE(handled);
}

}  // namespace
