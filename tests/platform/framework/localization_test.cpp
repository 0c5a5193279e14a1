// The lookup of localized texts: defaults without translations, and a German translation built
// from a small .ts fixture into a temporary Resources folder.
#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>

#include "Localization.h"
#include "Picture.h"
#include "TestTranslation.h"

namespace {

struct Lookup {
    const char* key;
    const char* defaultText;
    const char* language;
    const char* expected;
};

std::string LocalizedText(const Lookup& lookup) {
    return System()->_GetLocalizedString(lookup.key, lookup.defaultText, lookup.language);
}

TEST(LocalizationWithoutTranslations, GivesTheDefaultsExactly) {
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
    void SetUp() override { ASSERT_EQ(translation_.Error(), ""); }

    TestTranslation translation_{QStringLiteral(QUORAVELLIAN_TEST_DATA "/quoravellian_de.ts"), "de"};
};

TEST_F(LocalizationWithFixture, TranslationWinsAndGapsFallBackToTheDefault) {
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
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(LocalizedText({"Localize.kFile", "File", "", ""}), "Datei");
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    EXPECT_EQ(LocalizedText({"Localize.kFile", "File", "", ""}), "File");
}

TEST_F(LocalizationWithFixture, TranslatorIsLoadedOnce) {
    EXPECT_EQ(LocalizedText({"Localize.kFile", "File", "de", ""}), "Datei");
    ASSERT_TRUE(QFile::remove(translation_.File()));
    EXPECT_EQ(LocalizedText({"Localize.kFile", "File", "de", ""}), "Datei");
}

}  // namespace
