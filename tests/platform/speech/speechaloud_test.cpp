// Speaking aloud (on a machine without sound devices the output is silent but keeps the pace) and
// the machine-wide speaking state across processes.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <vector>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <cstdlib>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Speech.h"
#include "SpeechTestSupport.h"

// Declared so that Spawn can hand the current environment on to its children.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Environment variable that carries the text for the helper child; the helper test skips itself
// when it is absent.
constexpr const char* kChildVariable = "QUORAVELLIAN_SPEECH_CHILD";

// Times an action with the steady clock, which a change of the system clock cannot skew.
double SecondsOf(const std::function<void()>& action) {
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Starts a program (looked up in PATH) with its output into stdoutPath; -1 when it cannot start.
pid_t Spawn(std::vector<std::string> arguments, const char* stdoutPath, const std::string& extraVariable = {}) {
    // argv points into the strings of the by-value arguments vector, which stay alive and writable
    // until posix_spawnp has returned.
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The extra variable is copied into a local so data() gives a writable buffer, and it goes
    // ahead of all inherited entries.
    std::string variable = extraVariable;
    std::vector<char*> environment;
    if (!variable.empty()) environment.push_back(variable.data());
    for (char** entry = environ; *entry; ++entry) environment.push_back(*entry);
    environment.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output goes into a file created or truncated with owner-only
    // permissions; its standard error is discarded.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    // posix_spawnp searches PATH for argv[0]; when it fails, child is set back to -1 as the
    // comment above promises.
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environment.data()) != 0) child = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

// Sends the signal and then reaps the child so it leaves no zombie. A pid of 0 or less is ignored,
// so a failed Spawn's -1 never reaches kill, where -1 would signal every process the user may
// signal. Signal 0 sends nothing, so waitpid simply waits for the child to finish on its own.
void End(pid_t child, int signal) {
    if (child <= 0) return;
    kill(child, signal);
    int status = 0;
    waitpid(child, &status, 0);
}

pid_t StartSpeakingChild(const std::string& text) {
    // Runs this same test binary again through /proc/self/exe, filtered to the disabled helper
    // test, with the text passed in kChildVariable.
    return Spawn({"/proc/self/exe", "--gtest_also_run_disabled_tests", "--gtest_filter=SpeechChildProcess.*"}, "/dev/null",
                 std::string(kChildVariable) + "=" + text);
}

// Checks every 0.02 seconds until the time is used up, then once more, so a condition that turns
// true right at the deadline still counts; with 10 seconds that is up to 500 checks plus the final
// one.
bool BecomesTrue(const std::function<bool()>& condition, double seconds) {
    for (double waited = 0; waited < seconds; waited += 0.02) {
        if (condition()) return true;
        DelayMBS(0.02);
    }
    return condition();
}

// The folder where speaking processes leave their marks, inside XDG_RUNTIME_DIR.
fs::path MarkFolder() { return fs::path(std::getenv("XDG_RUNTIME_DIR")) / "quoravellian-speech"; }

TEST(SpeakingAloud, LastsAsLongAsTheAudio) {
    const std::string text = "Hello world, this is spoken aloud.";
    QTemporaryDir folder;
    NSSpeechSynthesizerMBS synthesizer;
    synthesizer.Constructor();
    // Records the text to a file first, so the test knows how long its audio is.
    synthesizer.startSpeakingString(text, std::make_shared<FolderItem>(fs::path(folder.path().toStdString()) / "a.aif"));
    WaitWhileSpeaking(synthesizer, 10);
    const double audioSeconds = ReadAiff(fs::path(folder.path().toStdString()) / "a.aif").seconds;
    ASSERT_GT(audioSeconds, 1.0);

    // Then speaks the same text aloud and times it. With 2.5 seconds of audio, the time must fall
    // between 2.25 and 4.5 seconds, so speech keeps pace even where the sound output is silent.
    const double spoken = SecondsOf([&] {
        EXPECT_TRUE(synthesizer.startSpeakingString(text));
        EXPECT_TRUE(synthesizer.isSpeaking());
        EXPECT_TRUE(NSSpeechSynthesizerMBS::isAnyApplicationSpeaking());
        WaitWhileSpeaking(synthesizer, 30);
    });
    EXPECT_GT(spoken, audioSeconds * 0.9);
    EXPECT_LT(spoken, audioSeconds + 2.0);
    // Once speech has ended, the machine-wide speaking state must be clear again.
    EXPECT_FALSE(NSSpeechSynthesizerMBS::isAnyApplicationSpeaking());
}

TEST(SpeakingAloud, StopEndsSpeechPromptly) {
    NSSpeechSynthesizerMBS synthesizer;
    synthesizer.Constructor();
    synthesizer.startSpeakingString(LongText());
    // The 0.3 second delay lets speech get under way; the stop must then return within half a
    // second and clear both states.
    DelayMBS(0.3);
    ASSERT_TRUE(synthesizer.isSpeaking());
    EXPECT_LT(SecondsOf([&] { synthesizer.stopSpeaking(); }), 0.5);
    EXPECT_FALSE(synthesizer.isSpeaking());
    EXPECT_FALSE(NSSpeechSynthesizerMBS::isAnyApplicationSpeaking());
}

TEST(SpeakingAloud, NewSpeechReplacesSpeechUnderWay) {
    QTemporaryDir folder;
    const fs::path target = fs::path(folder.path().toStdString()) / "next.aif";
    NSSpeechSynthesizerMBS synthesizer;
    synthesizer.Constructor();
    ASSERT_TRUE(synthesizer.setVoice("espeak-ng/gmw/en-US"));
    // Long speech aloud is replaced after 0.1 seconds by a short recording. Finishing within 5
    // seconds shows the long text was dropped, and the peak shows the recording was still made.
    synthesizer.startSpeakingString(LongText());
    DelayMBS(0.1);
    synthesizer.startSpeakingString("Next.", std::make_shared<FolderItem>(target));
    EXPECT_LT(WaitWhileSpeaking(synthesizer, 30), 5.0);
    EXPECT_GT(ReadAiff(target).peak, 1000);
}

// A private sound server with a null sink; what is played there is recorded into a raw file.
TEST(SpeakingAloud, PlaysThroughASoundServer) {
    const fs::path runtime = std::getenv("XDG_RUNTIME_DIR");
    // pulseaudio with -n loads no default configuration, only a null sink named nul and the native
    // socket protocol; it stays in the foreground, so End can signal and reap it.
    const pid_t server = Spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                                "--load=module-null-sink sink_name=nul", "--load=module-native-protocol-unix"},
                               "/dev/null");
    // The server is ready once its socket appears under the runtime folder; when it does not
    // start, the test is skipped instead of failed.
    if (server <= 0 || !BecomesTrue([&] { return fs::exists(runtime / "pulse" / "native"); }, 10)) {
        End(server, SIGTERM);
        GTEST_SKIP() << "no sound server could be started";
    }
    QTemporaryDir folder;
    const fs::path recording = fs::path(folder.path().toStdString()) / "played.raw";
    // parec records the null sink's monitor as raw 16-bit little-endian mono samples at 16000 Hz
    // into the file.
    const pid_t recorder = Spawn({"parec", "--latency-msec=20", "-d", "nul.monitor", "--format=s16le",
                                  "--rate=16000", "--channels=1"},
                                 recording.c_str());
    // Gives the recorder time to connect before any speech is played.
    DelayMBS(0.3);
    {
        // The scope destroys the synthesizer before the recorder and server are ended.
        NSSpeechSynthesizerMBS synthesizer;
        synthesizer.Constructor();
        synthesizer.startSpeakingString("Hello world.");
        WaitWhileSpeaking(synthesizer, 20);
        synthesizer.startSpeakingString(LongText());
        DelayMBS(0.3);
        EXPECT_LT(SecondsOf([&] { synthesizer.stopSpeaking(); }), 0.5);
    }
    // Lets the last played audio reach the recorder before it is stopped.
    DelayMBS(0.3);
    End(recorder, SIGTERM);
    End(server, SIGTERM);

    std::ifstream raw(recording, std::ios::binary);
    std::vector<short> samples;
    // Reads the raw file two bytes at a time; a trailing odd byte is dropped when the read fails.
    for (short sample; raw.read(reinterpret_cast<char*>(&sample), sizeof sample);) samples.push_back(sample);
    const auto loud = std::count_if(samples.begin(), samples.end(), [](short s) { return std::abs(s) > 1000; });
    // 1600 samples above 1000 at 16000 Hz is a tenth of a second of clearly audible sound.
    EXPECT_GT(loud, 1600) << "too little was played: " << samples.size() << " samples recorded";
}

// Runs only inside the child process that the test below starts.
TEST(SpeechChildProcess, DISABLED_SpeaksWhenAsked) {
    // Without the variable this helper does nothing, so a run that includes disabled tests does
    // not speak from here.
    if (!std::getenv(kChildVariable)) GTEST_SKIP() << "runs as another process's helper";
    NSSpeechSynthesizerMBS synthesizer;
    synthesizer.Constructor();
    synthesizer.startSpeakingString(std::getenv(kChildVariable));
    // The wait is bounded at 60 seconds, so the helper ends even if speech does not.
    WaitWhileSpeaking(synthesizer, 60);
}

TEST(AnyApplicationSpeaking, SeesAnotherProcessAndForgetsItWhenItEnds) {
    // The marks live under XDG_RUNTIME_DIR, so the test cannot run without it.
    ASSERT_NE(std::getenv("XDG_RUNTIME_DIR"), nullptr);
    struct Case {
        const char* text;
        bool crash;
    };
    // The first child finishes speaking normally; the second is killed with SIGKILL while it
    // speaks and gets no chance to remove its own mark.
    for (const Case& c : {Case{"Hello.", false}, Case{"This child is killed while it speaks.", true}}) {
        ASSERT_FALSE(NSSpeechSynthesizerMBS::isAnyApplicationSpeaking());
        const pid_t child = StartSpeakingChild(c.text);
        ASSERT_GT(child, 0);
        // The 20 seconds cover the child's start-up as well as the start of its speech.
        EXPECT_TRUE(BecomesTrue(NSSpeechSynthesizerMBS::isAnyApplicationSpeaking, 20)) << c.text;
        // Signal 0 sends nothing, so End just waits for the child to finish; SIGKILL ends it at
        // once. In both cases no program may count as speaking afterwards and the marks folder
        // must be empty.
        End(child, c.crash ? SIGKILL : 0);
        EXPECT_FALSE(NSSpeechSynthesizerMBS::isAnyApplicationSpeaking()) << c.text;
        EXPECT_EQ(FolderListing(MarkFolder()), "") << c.text;
    }
}

// Only regular files are marks: anything else in the marks' folder is passed over and left where
// it is. A FIFO opened for reading waits for a writer for good, so each look runs in a child
// process that an alarm ends.
TEST(AnyApplicationSpeaking, PassesOverEntriesThatAreNotFiles) {
    // Each case names a kind of entry and makes it at entry, using the second path for anything
    // that must live outside the marks folder.
    struct Case {
        const char* name;
        std::function<int(const fs::path& entry, const fs::path& elsewhere)> make;
    };
    const Case cases[] = {
        {"FIFO", [](const fs::path& entry, const fs::path&) { return ::mkfifo(entry.c_str(), 0600); }},
        {"link to a FIFO",
         [](const fs::path& entry, const fs::path& elsewhere) {
             // The FIFO is made in a separate temporary folder and only a symbolic link to it goes
             // into the marks folder; -1 is returned when the FIFO cannot be made.
             return ::mkfifo(elsewhere.c_str(), 0600) == 0 ? ::symlink(elsewhere.c_str(), entry.c_str()) : -1;
         }},
        {"folder", [](const fs::path& entry, const fs::path&) { return ::mkdir(entry.c_str(), 0700); }},
    };
    ::mkdir(MarkFolder().c_str(), 0700);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir elsewhere;
        // Every case uses the same name, which is removed at the end of each pass so the next case
        // can create it.
        const fs::path entry = MarkFolder() / "speaking-odd";
        ASSERT_EQ(c.make(entry, fs::path(elsewhere.path().toStdString()) / "fifo"), 0) << std::strerror(errno);
        // The child looks once under a 5 second alarm; SIGALRM's default action kills it, so a
        // look stuck on the FIFO ends as a signal rather than an exit.
        const pid_t child = ::fork();
        if (child == 0) {
            ::alarm(5);
            ::_exit(NSSpeechSynthesizerMBS::isAnyApplicationSpeaking() ? 1 : 0);
        }
        int status = -1;
        ::waitpid(child, &status, 0);
        // Not exiting normally means the alarm killed the look; exit status 1 means the entry was
        // taken as a speaking program.
        if (!WIFEXITED(status))
            ADD_FAILURE() << "the look did not end";
        else
            EXPECT_EQ(WEXITSTATUS(status), 0) << "taken for a speaking program";
        std::error_code error;
        // symlink_status checks the link itself rather than its target, so each entry must still
        // be where it was made.
        EXPECT_TRUE(fs::exists(fs::symlink_status(entry, error)));
        // Removal uses an error_code so a failure does not throw; fs::remove also removes the
        // empty folder case.
        fs::remove(entry, error);
    }
}

}  // namespace
