// The names that the framework and the speech library show or leave behind come from the identity
// that the program gives: another program gets names of its own, and never this program's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "EngineLibraries.h"
#include "Localization.h"
#include "Picture.h"
#include "PrivateFolder.h"
#include "SpeakingMark.h"
#include "Speech.h"
#include "SpeechTestSupport.h"

namespace fs = std::filesystem;

namespace {

const ProgramIdentity kOtherProgram{"Other Program", "other-program", "FileOpen"};

class Identity : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        saved_ = RuntimeProgramIdentity();
        RuntimeInit(kOtherProgram);
    }
    void TearDown() override {
        _SetBundleResourcesForTesting(nullptr);
        RuntimeInit(saved_);
    }
    fs::path Folder() const { return folder_.path().toStdString(); }

    QTemporaryDir folder_;
    ProgramIdentity saved_;
};

// The private runtime folder made in the temporary folder when XDG_RUNTIME_DIR is not private.
std::string FallbackRuntimeFolder(const fs::path& temporary) {
    const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
    ::setenv("XDG_RUNTIME_DIR", "", 1);
    ::setenv("TMPDIR", temporary.c_str(), 1);
    const std::string folder = _PrivateRuntimeFolder();
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::unsetenv("TMPDIR");
    return folder;
}

// Writes Resources/translations/other-program_de.qm in the folder, its one message in the
// context of the program's display name.
bool MakeGermanTranslation(const fs::path& folder) {
    const fs::path translations = folder / "Resources" / "translations";
    fs::create_directories(translations);
    std::ofstream(folder / "de.ts") << "<?xml version=\"1.0\" encoding=\"utf-8\"?><!DOCTYPE TS>"
                                       "<TS version=\"2.1\" language=\"de_DE\"><context><name>Other Program</name>"
                                       "<message><source>Localize.kFile</source><translation>Datei</translation>"
                                       "</message></context></TS>\n";
    QProcess lrelease;
    lrelease.start("/usr/lib/qt6/bin/lrelease", {QString::fromStdString(folder / "de.ts"), "-qm",
                                                 QString::fromStdString(translations / "other-program_de.qm")});
    return lrelease.waitForFinished(30000) && lrelease.exitCode() == 0;
}

TEST_F(Identity, NamesComeFromTheProgram) {
    const fs::path runtime = std::getenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(FallbackRuntimeFolder(Folder()), (Folder() / ("other-program-" + std::to_string(::geteuid()))).string());

    _RunFrameworkInitialization(nullptr);
    EXPECT_EQ(QCoreApplication::applicationName(), "Other Program");
    EXPECT_FALSE(fs::exists(runtime / "quoravellian.sock"));
    EXPECT_TRUE(fs::exists(runtime / "other-program.sock"));
    {
        const SpeakingMark mark;
        const fs::path marks = runtime / "other-program-speech";
        EXPECT_TRUE(fs::is_directory(marks) && !fs::is_empty(marks));
    }

    // A temporary recording file that its writer left is removed by the next recording; another
    // program's is not this one's to remove.
    std::ofstream(Folder() / ".other-program-Left01.part") << "left by a killed writer";
    std::ofstream(Folder() / ".quoravellian-Left01.part") << "another program's";
    NSSpeechSynthesizerMBS synthesizer;
    synthesizer.Constructor();
    synthesizer.startSpeakingString("Hello.", std::make_shared<FolderItem>(Folder() / "Hello.aif"));
    WaitWhileSpeaking(synthesizer, 10);
    EXPECT_FALSE(fs::exists(Folder() / ".other-program-Left01.part"));
    EXPECT_TRUE(fs::exists(Folder() / ".quoravellian-Left01.part"));

    testing::internal::CaptureStderr();
    _UnhandledException(NilObjectException());
    SharedLibrary missing("libother-program-missing.so.1");
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("Other Program: unhandled exception"), std::string::npos) << told;
    EXPECT_NE(told.find("Other Program: cannot use the speech library"), std::string::npos) << told;

    ASSERT_TRUE(MakeGermanTranslation(Folder()));
    _SetBundleResourcesForTesting(std::make_shared<FolderItem>(Folder() / "Resources"));
    EXPECT_EQ(System()->_GetLocalizedString("Localize.kFile", "File", "de"), "Datei");
}

}  // namespace
