// The localized texts give their English defaults when no translation exists.
#include <gtest/gtest.h>

#include "Localize.h"

TEST(Localize, EveryConstantGivesItsEnglishDefault) {
    struct Case {
        // All the Localize constants share this signature, so one table covers them.
        std::string (*constant)(std::string_view);
        const char* expected;
    };
    const Case cases[] = {
        {Localize::kFile, "File"},
        {Localize::kOpenM, "Open..."},
        {Localize::kCloseM, "Close..."},
        {Localize::kPreferences, "Preferences"},
        {Localize::kPreferencesM, "Preferences..."},
        {Localize::kAboutQuoravellianM, "About Quoravellian..."},
        {Localize::kEdit, "Edit"},
        {Localize::kCut, "Cut"},
        {Localize::kCopy, "Copy"},
        {Localize::kPaste, "Paste"},
        {Localize::kClear, "Clear"},
        {Localize::kUndo, "Undo"},
        {Localize::kSpeech, "Speech"},
        {Localize::kRecAndSave, "Rec (Save)"},
        {Localize::kCancel, "Cancel"},
        {Localize::kSaveFolderS, "Save Folder: "},
        {Localize::kSelect, "Select"},
        {Localize::kFolder, "Folder"},
        {Localize::kVoice, "Voice"},
    };
    // EXPECT_EQ lets the loop go on past a failing constant, so every mismatch is reported.
    for (const auto& c : cases) EXPECT_EQ(c.constant(""), c.expected);
}
