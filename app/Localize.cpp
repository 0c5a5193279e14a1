/*
 * Defines each declared text with one macro. Each function passes three things to the system's
 * localized-string look-up: its own name prefixed with "Localize." as the key, its English
 * default, and the caller's language. For example, kCancel("") asks for "Localize.kCancel" with
 * "Cancel" as its default. The menu bar calls these with "" as the language.
 */
#include "Localize.h"

#include "Framework.h"

namespace {
// The sole path to the system's strings: every text function calls it anew on each use.
std::string Lookup(std::string_view key, std::string_view defaultText, std::string_view language) {
    return Need(System())._GetLocalizedString(key, defaultText, language);
}
}  // namespace

// #constant turns the function's name into the key's tail, so key and name cannot drift apart.
// Renaming a function therefore also renames the key its translations are stored under.
#define LOCALIZED_TEXT(constant, defaultText)                              \
    std::string Localize::constant(std::string_view language) {           \
        return Lookup("Localize." #constant, defaultText, language);       \
    }

// Texts whose names end in M end in "...". Among the messages, kFolderRefused uses %1 and %3 but
// no %2. kReasonNoPermissionGiven uses %1, which GiveOwnerReadWrite fills with the system's words;
// the result then becomes the reason a SettingsWrite reports.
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

LOCALIZED_TEXT(kCouldNotSave, "Could not save '%2' in %1: %3.")
LOCALIZED_TEXT(kAllNamesTaken, "Could not save '%2' in %1: '%3' and every numbered name up to '%4' are taken.")
LOCALIZED_TEXT(kFolderRefused, "'%1' cannot be the save folder: %3. The save folder stays as it was.")
LOCALIZED_TEXT(kNotKept, "The save folder '%1' could not be kept for the next start: the settings file could not "
                         "be written. It stays the save folder until Quoravellian quits.")
LOCALIZED_TEXT(kNotKeptWhy, "The save folder '%1' could not be kept for the next start: the settings file could "
                            "not be written (%3). It stays the save folder until Quoravellian quits.")
LOCALIZED_TEXT(kNotKeptInFile, "The save folder '%1' could not be kept for the next start: the settings file '%2' "
                               "could not be written. It stays the save folder until Quoravellian quits.")
LOCALIZED_TEXT(kNotKeptInFileWhy, "The save folder '%1' could not be kept for the next start: the settings file "
                                  "'%2' could not be written (%3). It stays the save folder until Quoravellian quits.")

LOCALIZED_TEXT(kReasonDiskFull, "the disk is full")
LOCALIZED_TEXT(kReasonQuotaUsedUp, "the disk quota is used up")
LOCALIZED_TEXT(kReasonPermissionDenied, "permission denied")
LOCALIZED_TEXT(kReasonReadOnlyDisk, "the disk is read-only")
LOCALIZED_TEXT(kReasonNameTooLong, "the file name or folder path is too long")
LOCALIZED_TEXT(kReasonFolderMissing, "the folder is missing")
LOCALIZED_TEXT(kReasonNameTakenMeanwhile, "another file of that name was made meanwhile")
LOCALIZED_TEXT(kReasonLineBreak, "its path holds a line break, and the settings file keeps the save folder as one line")
LOCALIZED_TEXT(kReasonCarriageReturn,
               "its path ends in a carriage return, which the settings file cannot tell from its line end")
LOCALIZED_TEXT(kReasonNoConfigurationFolder, "no configuration folder is known")
LOCALIZED_TEXT(kReasonNoSaveFolder, "there is no save folder")
LOCALIZED_TEXT(kReasonNotAnOrdinaryFile, "it is not an ordinary file, and it was left as it is")
LOCALIZED_TEXT(kReasonReadOnlyFile, "it is read-only, and its permissions were left as they are")
LOCALIZED_TEXT(kReasonUnreadableLeftAlone,
               "its owner may not read it, and its permissions were left as they are because it is a link, "
               "has other names (hard links) or belongs to another user")
LOCALIZED_TEXT(kReasonNoPermissionGiven, "its owner could not be given permission to read and write it: %1")
