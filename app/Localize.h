// The localized user-interface texts and messages: each looks its full name up as the key, with
// the English default as fallback. Nothing is cached.
#pragma once

#include <string>
#include <string_view>

namespace Localize {
std::string kFile(std::string_view language);
std::string kOpenM(std::string_view language);
std::string kCloseM(std::string_view language);
std::string kPreferences(std::string_view language);
std::string kPreferencesM(std::string_view language);
std::string kAboutQuoravellianM(std::string_view language);
std::string kEdit(std::string_view language);
std::string kCut(std::string_view language);
std::string kCopy(std::string_view language);
std::string kPaste(std::string_view language);
std::string kClear(std::string_view language);
std::string kUndo(std::string_view language);
std::string kSpeech(std::string_view language);
std::string kRecAndSave(std::string_view language);
std::string kCancel(std::string_view language);
std::string kSaveFolderS(std::string_view language);
std::string kSelect(std::string_view language);
std::string kFolder(std::string_view language);
std::string kVoice(std::string_view language);

// The program's own messages. Placeholders, filled by FillPlaceholders: %1 the folder, %2 the
// file, %3 the reason (one of the kReason texts below, or the system's own words).
std::string kCouldNotSave(std::string_view language);
// %2 the recording's name; %3 and %4 the first and the last file name that were tried.
std::string kAllNamesTaken(std::string_view language);
std::string kFolderRefused(std::string_view language);
// The save folder serves until the program quits, but the settings file was not written: with
// or without the file's name (%2), with or without a reason.
std::string kNotKept(std::string_view language);
std::string kNotKeptWhy(std::string_view language);
std::string kNotKeptInFile(std::string_view language);
std::string kNotKeptInFileWhy(std::string_view language);

std::string kReasonDiskFull(std::string_view language);
std::string kReasonQuotaUsedUp(std::string_view language);
std::string kReasonPermissionDenied(std::string_view language);
std::string kReasonReadOnlyDisk(std::string_view language);
std::string kReasonNameTooLong(std::string_view language);
std::string kReasonFolderMissing(std::string_view language);
std::string kReasonNameTakenMeanwhile(std::string_view language);
std::string kReasonLineBreak(std::string_view language);
std::string kReasonCarriageReturn(std::string_view language);
std::string kReasonNoConfigurationFolder(std::string_view language);
std::string kReasonNoSaveFolder(std::string_view language);
// Why a settings file already there is left as it is.
std::string kReasonNotAnOrdinaryFile(std::string_view language);
std::string kReasonReadOnlyFile(std::string_view language);
std::string kReasonUnreadableLeftAlone(std::string_view language);
// %1 the system's words.
std::string kReasonNoPermissionGiven(std::string_view language);
}  // namespace Localize
