// The localized user-interface texts: each looks its full name up as the key, with the English
// default as fallback. Nothing is cached.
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
}  // namespace Localize
