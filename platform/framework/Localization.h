// The lookup of localized texts. Translations are Qt .qm files in the bundle's Resources folder,
// "translations/<file-name stem>_<language>.qm", whose messages (their context the program's
// display name) are keyed by the full key ("Localize.kFile"). The program ships none. Qt's own
// texts follow the user's languages through Qt's translations, installed as the application starts.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "Runtime.h"

class _SystemClass : public Object {
    FRAMEWORK_CLASS("_SystemClass")
public:
    // The key's text in the language (the user's interface language when empty), else the
    // default unchanged.
    std::string _GetLocalizedString(std::string_view key, std::string_view defaultText,
                                    std::string_view language);
};

// The system object.
std::shared_ptr<_SystemClass> System();
