// The voice list, the voice selection, paths, text preparation and the runtime registration.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>
#include <set>

#include "EngineLibraries.h"
#include "Engines.h"
#include "Speech.h"
#include "SpeechTestSupport.h"
#include "SpeechText.h"
#include "Voices.h"

namespace {

// Walks every listed index; each identifier must be unique and its attributes must lead back to
// the same identifier with a non-empty name.
TEST(Voices, ListBothEnginesWithNamesAndAttributes) {
    const std::int32_t count = NSSpeechSynthesizerMBS::availableVoicesCount();
    std::set<std::string> identifiers, flite;
    int espeak = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::string identifier = NSSpeechSynthesizerMBS::availableVoice(i);
        EXPECT_TRUE(identifiers.insert(identifier).second) << "listed twice: " << identifier;
        const NSVoiceRef voice = NSSpeechSynthesizerMBS::attributesForVoice(identifier);
        ASSERT_NE(voice, nullptr) << identifier;
        EXPECT_EQ(voice->Identifier(), identifier);
        EXPECT_FALSE(voice->Name().empty()) << identifier;
        if (identifier.starts_with("espeak-ng/")) ++espeak;
        if (identifier.starts_with("flite/")) flite.insert(identifier);
    }
    // More than 50 espeak-ng voices are expected, and exactly these five flite voices.
    EXPECT_GT(espeak, 50);
    EXPECT_EQ(flite, (std::set<std::string>{"flite/awb", "flite/kal", "flite/kal16", "flite/rms", "flite/slt"}));
    // An index below 0 or at the count gives an empty identifier; an unknown identifier gives no
    // attributes.
    EXPECT_EQ(NSSpeechSynthesizerMBS::availableVoice(-1), "");
    EXPECT_EQ(NSSpeechSynthesizerMBS::availableVoice(count), "");
    EXPECT_EQ(NSSpeechSynthesizerMBS::attributesForVoice("no such voice"), nullptr);
}

// A new synthesizer starts on flite/rms; a failed setVoice keeps the previous voice, and the Alex
// identifier is accepted and selects flite/rms.
TEST(Voices, StartupAliasAndInitialVoiceAreFliteRms) {
    NSSpeechSynthesizerMBS synthesizer;
    synthesizer.Constructor();
    EXPECT_EQ(synthesizer.voice(), "flite/rms");
    ASSERT_TRUE(synthesizer.setVoice("espeak-ng/gmw/en-US"));
    EXPECT_EQ(synthesizer.voice(), "espeak-ng/gmw/en-US");
    EXPECT_FALSE(synthesizer.setVoice("no such voice"));
    EXPECT_EQ(synthesizer.voice(), "espeak-ng/gmw/en-US");
    EXPECT_TRUE(synthesizer.setVoice("com.apple.speech.synthesis.voice.Alex"));
    EXPECT_EQ(synthesizer.voice(), "flite/rms");
}

// A start selects the start-up voice: that must load no engine, sound output or voice library.
// Run in a fresh process, where no other test has loaded one.
TEST(VoicesDeathTest, TheStartupVoiceIsSelectedWithoutLoadingAnEngine) {
    // The threadsafe style runs the statement in a freshly executed copy of the test binary, so no
    // library loaded by earlier tests is present.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            NSSpeechSynthesizerMBS synthesizer;
            synthesizer.Constructor();
            const bool selected = synthesizer.setVoice("com.apple.speech.synthesis.voice.Alex");
            bool loaded = false;
            for (const char* soname : {"libespeak-ng.so.1", "libflite.so.1", "libflite_cmu_us_rms.so.1",
                                       "libpcaudio.so.0", "libasound.so.2", "libpulse.so.0"}) {
                // RTLD_NOLOAD returns a handle only for a library already loaded and never loads
                // one, so the check itself changes nothing.
                if (dlopen(soname, RTLD_NOW | RTLD_NOLOAD)) {
                    std::fprintf(stderr, "loaded: %s\n", soname);
                    loaded = true;
                }
            }
            std::exit(selected && synthesizer.voice() == "flite/rms" && !loaded ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The list states each voice's rate before its engine is loaded; it must be the engine's own.
TEST(Voices, ListedRatesAreTheEnginesOwn) {
    // Binds flite's own parameter getter, to read each flite voice's sample_rate feature directly
    // from the engine.
    decltype(&flite_get_param_int) fliteRate = nullptr;
    ASSERT_TRUE(SharedLibrary("libflite.so.1").Bind(fliteRate, "flite_get_param_int").Bound());
    ASSERT_NE(Espeak(), nullptr);
    // espeak-ng's initialization result is taken as its sample rate, which every espeak-ng voice
    // in the list must state.
    const int espeakRate = Espeak()->Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
    const auto voices = InstalledVoices();
    for (const InstalledVoice& voice : *voices) {
        if (voice.engine == InstalledVoice::Engine::Espeak) {
            EXPECT_EQ(voice.sampleRate, espeakRate) << voice.identifier;
            continue;
        }
        // Each flite voice is loaded from its own library and registration, and its listed rate is
        // compared with the rate the loaded voice reports.
        cst_voice* loaded = FliteVoice(voice.fliteLibrary.c_str(), voice.fliteRegistration.c_str());
        ASSERT_NE(loaded, nullptr) << voice.identifier;
        EXPECT_EQ(voice.sampleRate, fliteRate(loaded->features, "sample_rate", 0)) << voice.identifier;
    }
}

// Environment variables that make the child helpers below run; their values carry each case's
// setup.
constexpr const char* kUnusableEngineVariable = "QUORAVELLIAN_UNUSABLE_ENGINE";
constexpr const char* kNoPhonemesVariable = "QUORAVELLIAN_ESPEAK_WITHOUT_PHONEMES";

// Runs this test program again with the variables added, only the one test; its output when that
// test did not pass.
std::string FailureOfChild(const char* test, const QProcessEnvironment& variables) {
    // The child inherits this process's environment with the given variables added or replaced;
    // stdout and stderr are merged, so any failure text is returned whole.
    QProcess child;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(variables);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", QString("--gtest_filter=") + test});
    // The child gets two minutes before the test gives up on it.
    if (!child.waitForFinished(120000)) return "the child did not end";
    const std::string output = child.readAll().toStdString();
    // Passing needs a normal exit with code 0 and gtest's line for one passed test, so a child
    // whose helper skipped itself or matched no test still counts as a failure.
    const bool passed = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
                        output.find("[  PASSED  ] 1 test") != std::string::npos;
    return passed ? "" : output;
}

// Runs only in the child process that the test below starts, with the engine whose identifiers
// begin with the variable's value unusable.
TEST(UnusableEngineChild, DISABLED_ListsAndSpeaksOnlyTheOtherEngine) {
    // The variable's value is the identifier prefix of the engine the parent made unusable.
    const char* unusable = std::getenv(kUnusableEngineVariable);
    if (!unusable) GTEST_SKIP() << "runs as another process's helper";
    const bool fliteUnusable = std::string_view(unusable) == "flite/";
    const std::string usable = fliteUnusable ? "espeak-ng/" : "flite/";
    NSSpeechSynthesizerMBS synthesizer;
    // Before any listing, as at start-up.
    EXPECT_FALSE(synthesizer.setVoice(fliteUnusable ? "flite/rms" : "espeak-ng/gmw/en-US"));
    synthesizer.Constructor();
    // The initial voice must belong to the engine that still works.
    EXPECT_TRUE(synthesizer.voice().starts_with(usable)) << synthesizer.voice();
    // The Alex identifier selects flite/rms, so it succeeds only while flite is usable.
    EXPECT_EQ(synthesizer.setVoice("com.apple.speech.synthesis.voice.Alex"), !fliteUnusable);

    std::int32_t usableVoices = 0;
    for (std::int32_t i = 0; i < NSSpeechSynthesizerMBS::availableVoicesCount(); ++i) {
        const std::string identifier = NSSpeechSynthesizerMBS::availableVoice(i);
        EXPECT_FALSE(identifier.starts_with(unusable)) << identifier;
        if (identifier.starts_with(usable)) ++usableVoices;
    }
    EXPECT_GT(usableVoices, 0);
    // Another voice of the unusable engine is still refused after listing.
    EXPECT_FALSE(synthesizer.setVoice(fliteUnusable ? "flite/slt" : "espeak-ng/gmw/de"));

    QTemporaryDir folder;
    const std::filesystem::path file = folder.filePath("spoken.aif").toStdString();
    synthesizer.startSpeakingString("Hello there.", std::make_shared<FolderItem>(file));
    WaitWhileSpeaking(synthesizer, 30);
    // Recording must end without an error and with audible sound from the engine that works.
    EXPECT_FALSE(synthesizer.recordingError()) << synthesizer.recordingError().message();
    EXPECT_GT(ReadAiff(file).peak, 1000);
}

TEST(UnusableEngine, HasNoVoicesAndTheOtherSpeaks) {
    struct Case {
        const char* label;
        const char* unusable;
        const char* standIn;  // an empty library of that name comes first on the library path
        bool espeakDataEmpty;
    };
    const Case cases[] = {
        {"flite's library lacks its functions", "flite/", "libflite.so.1", false},
        {"espeak-ng's library lacks its functions", "espeak-ng/", "libespeak-ng.so.1", false},
        {"espeak-ng's data folder is empty", "espeak-ng/", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir folder;
        QProcessEnvironment variables;
        variables.insert(kUnusableEngineVariable, c.unusable);
        if (c.standIn) {
            ASSERT_EQ(BuildEmptyLibrary(folder.path().toStdString(), c.standIn), "");
            variables.insert("LD_LIBRARY_PATH", folder.path());
        }
        // An empty folder as ESPEAK_DATA_PATH gives espeak-ng no voices or data to use.
        if (c.espeakDataEmpty) variables.insert("ESPEAK_DATA_PATH", folder.path());
        EXPECT_EQ(FailureOfChild("UnusableEngineChild.*", variables), "");
    }
}

// Runs only in the child process that the test below starts.
TEST(EspeakWithoutPhonemesChild, DISABLED_FailsTheRecording) {
    if (!std::getenv(kNoPhonemesVariable)) GTEST_SKIP() << "runs as another process's helper";
    NSSpeechSynthesizerMBS synthesizer;
    synthesizer.Constructor();
    // espeak-ng/only is the one voice file the parent test writes into its data folder.
    ASSERT_TRUE(synthesizer.setVoice("espeak-ng/only"));
    QTemporaryDir folder;
    // stderr is captured and then discarded, so the engine's messages do not appear in the output
    // the parent checks.
    testing::internal::CaptureStderr();
    synthesizer.startSpeakingString("Hello.", std::make_shared<FolderItem>(folder.filePath("x.aif").toStdString()));
    WaitWhileSpeaking(synthesizer, 30);
    testing::internal::GetCapturedStderr();
    // The recording must fail with not_supported while the child lives on to report it.
    EXPECT_EQ(synthesizer.recordingError(), std::errc::not_supported);
}

// espeak-ng lists the voice files it finds, but cannot start without its phoneme data; left to
// itself it then ends the process.
TEST(UnusableEngine, EspeakThatCannotStartFailsTheRecordingAndTheProgramLivesOn) {
    QTemporaryDir data;
    // The data folder holds only a language voice file and no phoneme data.
    ASSERT_TRUE(QDir(data.path()).mkpath("espeak-ng-data/lang"));
    QFile voice(data.filePath("espeak-ng-data/lang/only"));
    ASSERT_TRUE(voice.open(QIODevice::WriteOnly) && voice.write("name Only\nlanguage en\n") > 0);
    voice.close();
    QProcessEnvironment variables;
    variables.insert(kNoPhonemesVariable, "1");
    variables.insert("ESPEAK_DATA_PATH", data.path());
    EXPECT_EQ(FailureOfChild("EspeakWithoutPhonemesChild.*", variables), "");
}

// A library that cannot be opened and a function missing from a library that can be opened must
// each be reported on stderr by name.
TEST(EngineLibraries, AMissingLibraryOrFunctionIsToldWithItsName) {
    struct Case {
        const char* soname;
        const char* function;
        const char* told;
    };
    const Case cases[] = {
        {"libquoravellian-missing.so.1", "anything", "libquoravellian-missing.so.1: cannot open shared object file"},
        {"libflite.so.1", "no_such_function", "libflite.so.1: it has no function no_such_function"},
    };
    for (const Case& c : cases) {
        void (*function)() = nullptr;
        testing::internal::CaptureStderr();
        SharedLibrary library(c.soname);
        // A failed Bind reports not bound and leaves the function pointer null.
        EXPECT_FALSE(library.Bind(function, c.function).Bound()) << c.soname;
        EXPECT_EQ(function, nullptr) << c.soname;
        EXPECT_NE(testing::internal::GetCapturedStderr().find(c.told), std::string::npos) << c.soname;
    }
}

// Sink that accepts every block of samples and only counts them.
class CountingSink : public SampleSink {
public:
    bool Accept(const std::int16_t*, std::size_t count) override {
        samples += count;
        return true;
    }
    std::size_t samples = 0;
};

TEST(EngineLibraries, AVoiceWhoseLibraryIsMissingSpeaksNothingAndSaysWhy) {
    // A copy of flite/rms whose library name points to no installed library.
    InstalledVoice missing = *FindInstalledVoice("flite/rms");
    missing.fliteLibrary = "libflite_cmu_us_missing.so.1";
    CountingSink sink;
    testing::internal::CaptureStderr();
    // Synthesizing with the broken copy must fail, name the missing library on stderr and deliver
    // no samples; the real voice then fills the same sink.
    EXPECT_FALSE(Synthesize(missing, "Hello there.", sink));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("libflite_cmu_us_missing.so.1"), std::string::npos);
    EXPECT_EQ(sink.samples, 0u);
    EXPECT_TRUE(Synthesize(*FindInstalledVoice("flite/rms"), "Hello there.", sink));
    EXPECT_GT(sink.samples, 0u);
}

// Catalog of one voice, fake, returned for any index and any identifier.
class FakeCatalog : public VoiceCatalog {
public:
    std::int32_t Count() override { return 1; }
    std::string Identifier(std::int32_t) override { return "fake"; }
    NSVoiceRef Attributes(std::string_view) override { return std::make_shared<NSVoiceMBS>("fake", "Fake", "xx"); }
};

TEST(Voices, CatalogSeamReplacesAndRestoresTheList) {
    const std::int32_t installed = NSSpeechSynthesizerMBS::availableVoicesCount();
    // A fake catalog replaces the installed list; passing nullptr restores it, and the count must
    // match the one taken before.
    _SetVoiceCatalogForTesting(std::make_shared<FakeCatalog>());
    EXPECT_EQ(NSSpeechSynthesizerMBS::availableVoicesCount(), 1);
    EXPECT_EQ(NSSpeechSynthesizerMBS::availableVoice(0), "fake");
    EXPECT_EQ(NSSpeechSynthesizerMBS::attributesForVoice("fake")->Name(), "Fake");
    _SetVoiceCatalogForTesting(nullptr);
    EXPECT_EQ(NSSpeechSynthesizerMBS::availableVoicesCount(), installed);
}

TEST(Paths, PathToFolderItemAndUnixpathRoundTrip) {
    struct Case {
        const char* path;
        const char* unixpath;  // nullptr: no item
    };
    // Empty and relative paths give no item. Absolute paths are normalized: a trailing slash is
    // dropped, and doubled slashes, dot and dot-dot are resolved, so /a//b/./c/../d becomes
    // /a/b/d; spaces and non-UTF-8 bytes are kept as they are.
    const Case cases[] = {
        {"", nullptr},          {"relative", nullptr},     {"a/b/", nullptr},
        {"/", "/"},             {"/a/b/", "/a/b"},         {"/a//b/./c/../d", "/a/b/d"},
        {"/Users/x y", "/Users/x y"}, {"/t\xC3\xA9st/\xFF", "/t\xC3\xA9st/\xFF"},
    };
    for (const Case& c : cases) {
        const FolderItemRef item = PathToFolderItemMBS(c.path);
        if (!c.unixpath) {
            EXPECT_EQ(item, nullptr) << c.path;
            continue;
        }
        ASSERT_NE(item, nullptr) << c.path;
        EXPECT_EQ(item->UnixpathMBS(), c.unixpath);
        // Turning the resulting path back into an item must give the same path again.
        EXPECT_EQ(PathToFolderItemMBS(item->UnixpathMBS())->UnixpathMBS(), c.unixpath);
    }
}

TEST(Delay, WaitsWithoutHandlingEvents) {
    bool fired = false;
    // A zero-delay timer fires only when events are processed; fired staying false shows DelayMBS
    // does not process them.
    QTimer::singleShot(0, [&] { fired = true; });
    DelayMBS(0.05);
    EXPECT_FALSE(fired);
}

TEST(SpeechText, SanitizeReplacesMalformedSequencesAndControls) {
    // The UTF-8 encoding of the replacement character U+FFFD.
    const std::string replacement = "\xEF\xBF\xBD";
    struct Case {
        std::string in, out;
    };
    // Valid sequences and tab, newline and carriage return pass unchanged; each byte of a
    // malformed sequence becomes one replacement, so the surrogate gives three; control
    // characters, NUL and DEL each become one space, so a\x01\x1B\0\x7Fb becomes a followed by
    // four spaces and b.
    const Case cases[] = {
        {"Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\t\n\r", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\t\n\r"},
        {"a\xFF" "b", "a" + replacement + "b"},
        {"\xC0\xAF", replacement + replacement},                      // overlong
        {"\xED\xA0\x80", replacement + replacement + replacement},    // surrogate
        {"end\xE2\x82", "end" + replacement + replacement},           // cut short
        {std::string("a\x01\x1B") + '\0' + "\x7F" "b", "a    b"},
    };
    for (const Case& c : cases) EXPECT_EQ(SanitizeText(c.in), c.out) << c.in;
}

TEST(SpeechText, PiecesAreBoundedAndCutAtSentencesOrCharacters) {
    std::string sentences;
    // 60 sentences of about 30 bytes each, some 1800 bytes in all, so several pieces are needed.
    for (int i = 0; i < 60; ++i) sentences += "Sentence number " + std::to_string(i) + " ends here. ";
    const std::string unbroken(1000, 'x');
    std::string accented;
    for (int i = 0; i < 500; ++i) accented += "\xC3\xA9";

    // Text with sentence ends, 1000 bytes with no break, and 500 two-byte characters (1000 bytes).
    for (const std::string& text : {sentences, unbroken, accented}) {
        std::string_view rest = text;
        std::string joined;
        while (!rest.empty()) {
            // Each call takes at most 401 bytes from the front of rest and moves rest past them.
            const std::string_view piece = TakePiece(rest, 401);
            ASSERT_FALSE(piece.empty());
            EXPECT_LE(piece.size(), 401u);
            // Every piece but the last must end at a sentence's full stop.
            if (text == sentences && !rest.empty()) {
                EXPECT_TRUE(piece.ends_with('.')) << piece;
            }
            if (text == accented) {
                // An even size means no two-byte character was split; the odd limit forces this,
                // since 401 bytes would cut the 201st character, so such a piece holds 400.
                EXPECT_EQ(piece.size() % 2, 0u);
            }
            joined += piece;
        }
        // Joining the pieces must rebuild the text exactly, with nothing lost or repeated.
        EXPECT_EQ(joined, text);
    }
}

TEST(Registration, RegistersTheClassesWithTheRuntime) {
    // Both registration calls run before any lookup.
    _RuntimeInitExternalClasses();
    _InitPluginEntrypoints();
    for (const char* name : {"NSVoiceMBS", "NSSpeechSynthesizerMBS"}) {
        const ClassDescription* description = RuntimeLookupClass(name);
        ASSERT_NE(description, nullptr) << name;
        // Both classes must be registered with Object as their base.
        EXPECT_EQ(description->base, "Object");
    }
    const ObjectRef synthesizer = std::make_shared<NSSpeechSynthesizerMBS>();
    // A synthesizer must be recognized as its own class and as its base, Object.
    EXPECT_TRUE(RuntimeObjectIsa(synthesizer, "NSSpeechSynthesizerMBS"));
    EXPECT_TRUE(RuntimeObjectIsa(synthesizer, "Object"));
}

}  // namespace
