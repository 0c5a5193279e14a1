#include "Localize.h"

#include "Framework.h"

namespace {
std::string Lookup(std::string_view key, std::string_view defaultText, std::string_view language) {
    return Need(System())._GetLocalizedString(key, defaultText, language);
}
}  // namespace

#define LOCALIZED_TEXT(constant, defaultText)                              \
    std::string Localize::constant(std::string_view language) {           \
        return Lookup("Localize." #constant, defaultText, language);       \
    }

LOCALIZED_TEXT(kFile, "File")
LOCALIZED_TEXT(kOpenM, "Open...")
LOCALIZED_TEXT(kCloseM, "Close...")
LOCALIZED_TEXT(kPreferences, "Preferences")
LOCALIZED_TEXT(kPreferencesM, "Preferences...")
LOCALIZED_TEXT(kAboutQuoravellianM, "About Quoravellian...")
LOCALIZED_TEXT(kEdit, "Edit")
LOCALIZED_TEXT(kCut, "Cut")
LOCALIZED_TEXT(kCopy, "Copy")
LOCALIZED_TEXT(kPaste, "Paste")
LOCALIZED_TEXT(kClear, "Clear")
LOCALIZED_TEXT(kUndo, "Undo")
LOCALIZED_TEXT(kSpeech, "Speech")
LOCALIZED_TEXT(kRecAndSave, "Rec (Save)")
LOCALIZED_TEXT(kCancel, "Cancel")
LOCALIZED_TEXT(kSaveFolderS, "Save Folder: ")
LOCALIZED_TEXT(kSelect, "Select")
LOCALIZED_TEXT(kFolder, "Folder")
LOCALIZED_TEXT(kVoice, "Voice")
