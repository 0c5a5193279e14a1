// The program's module globals.
#pragma once

#include <memory>

class PrefClass;

namespace Globals {
// The one settings store: nil until the application has opened, released at shut-down.
extern std::shared_ptr<PrefClass> gPref;
}  // namespace Globals

using Globals::gPref;
