// The lookup of localized texts: defaults without translations, and a German translation built
// from a small .ts fixture into a temporary Resources folder.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLocale>
#include <QProcess>
#include <QTimer>

#include "Dialogs.h"
#include "Localization.h"
#include "Picture.h"
#include "TestTranslation.h"

namespace {

// Name of the environment variable through which the parent passes the expected dialog title to
// the child process.
constexpr const char* kExpectedTitle = "LOCALIZATION_TEST_FOLDER_DIALOG_TITLE";

struct Lookup {
    const char* key;
    const char* defaultText;
    const char* language;
    const char* expected;
};

// An empty language selects the user-interface language, as
// EmptyLanguageFollowsTheUserInterfaceLanguage shows.
std::string LocalizedText(const Lookup& lookup) {
    return System()->_GetLocalizedString(lookup.key, lookup.defaultText, lookup.language);
}

TEST(LocalizationWithoutTranslations, GivesTheDefaultsExactly) {
    // With no bundle resources, no translation can load. So even a "de" lookup gives the default,
    // and an empty default comes back empty.
    _SetBundleResourcesForTesting(nullptr);
    const Lookup lookups[] = {
        {"Localize.kSaveFolderS", "Save Folder: ", "", "Save Folder: "},
        {"Localize.kPreferencesM", "Preferences...", "", "Preferences..."},
        {"Localize.kAboutQuoravellianM", "About Quoravellian...", "de", "About Quoravellian..."},
        {"Localize.kFile", "", "", ""},
    };
    for (const auto& lookup : lookups) EXPECT_EQ(LocalizedText(lookup), lookup.expected) << lookup.key;
}

class LocalizationWithFixture : public ::testing::Test {
protected:
    // A translation that failed to build would make every lookup below fall back to its default,
    // so the test stops here instead.
    void SetUp() override { ASSERT_EQ(translation_.Error(), ""); }

    TestTranslation translation_{QStringLiteral(QUORAVELLIAN_TEST_DATA "/quoravellian_de.ts"), "de"};
};

TEST_F(LocalizationWithFixture, TranslationWinsAndGapsFallBackToTheDefault) {
    // Both "de_DE" and "de-DE" reach the "de" translation. Gaps in the translation give the
    // default rather than an empty text.
    const Lookup lookups[] = {
        {"Localize.kFile", "File", "de", "Datei"},
        {"Localize.kSaveFolderS", "Save Folder: ", "de", "Speicherordner: "},
        {"Localize.kFile", "File", "de_DE", "Datei"},
        {"Localize.kFile", "File", "de-DE", "Datei"},
        // Missing key, empty translation, key only in another context, other language.
        {"Localize.kOpenM", "Open...", "de", "Open..."},
        {"Localize.kCut", "Cut", "de", "Cut"},
        {"Localize.kEdit", "Edit", "de", "Edit"},
        {"Localize.kFile", "File", "fr", "File"},
        // A language is a file name part, never a path.
        {"Localize.kFile", "File", "../translations/quoravellian_de", "File"},
    };
    for (const auto& lookup : lookups)
        EXPECT_EQ(LocalizedText(lookup), lookup.expected) << lookup.key << " in " << lookup.language;
}

TEST_F(LocalizationWithFixture, EmptyLanguageFollowsTheUserInterfaceLanguage) {
    // With an empty language, the result follows QLocale's default: German gives the translation,
    // and French, which has none, gives the default.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(LocalizedText({"Localize.kFile", "File", "", ""}), "Datei");
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    EXPECT_EQ(LocalizedText({"Localize.kFile", "File", "", ""}), "File");
}

TEST_F(LocalizationWithFixture, TranslatorIsLoadedOnce) {
    EXPECT_EQ(LocalizedText({"Localize.kFile", "File", "de", ""}), "Datei");
    // The translation file is removed after the first lookup, so the second lookup can only
    // succeed by using the translator already loaded.
    ASSERT_TRUE(QFile::remove(translation_.File()));
    EXPECT_EQ(LocalizedText({"Localize.kFile", "File", "de", ""}), "Datei");
}

// Qt's own dialogs in the user's language: the folder dialog, opened as the program opens it, in a
// process started under that language.
TEST(QtTranslations, FolderDialogFollowsTheUsersLanguage) {
    struct Case {
        const char* lang;
        const char* language;
        const char* title;
    };
    const Case cases[] = {{"de_DE.UTF-8", "de", "Verzeichnis suchen"}, {"en_US.UTF-8", "en", "Find Directory"}};
    for (const auto& c : cases) {
        QProcess child;
        auto environment = QProcessEnvironment::systemEnvironment();
        // LC_ALL and LC_MESSAGES take precedence over LANG, so they are removed to make the
        // language set here the one the child uses.
        environment.remove("LC_ALL");
        environment.remove("LC_MESSAGES");
        environment.insert("LANG", c.lang);
        environment.insert("LANGUAGE", c.language);
        environment.insert(kExpectedTitle, c.title);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The child is this same test binary running only the disabled test. The flag for disabled
        // tests is needed, since the DISABLED_ prefix would skip it otherwise.
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_also_run_disabled_tests", "--gtest_filter=QtTranslations.DISABLED_FolderDialogTitle"});
        ASSERT_TRUE(child.waitForFinished(60000)) << c.language;
        const auto output = child.readAll().toStdString();
        EXPECT_EQ(child.exitCode(), 0) << c.language << "\n" << output;
        // Checking for exactly one passed test catches a filter that matched nothing, which would
        // also exit with 0.
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << c.language;
    }
}

// Meant to run only in the child started above; run on its own, the variable is unset and the
// ASSERT fails.
TEST(QtTranslations, DISABLED_FolderDialogTitle) {
    const char* expected = std::getenv(kExpectedTitle);
    ASSERT_NE(expected, nullptr);
    QString title;
    // The zero-delay timer fires once SelectFolder's modal loop is running. A dialog that is not a
    // QFileDialog leaves the title empty, but it is still rejected so the call returns.
    QTimer::singleShot(0, [&title] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (auto* folderDialog = qobject_cast<QFileDialog*>(dialog)) title = folderDialog->windowTitle();
        if (dialog) dialog->reject();
    });
    EXPECT_EQ(SelectFolder(), nullptr);
    EXPECT_EQ(title.toStdString(), expected);
}

}  // namespace
