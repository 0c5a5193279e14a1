/*
 * Defines gPref, which App::Event_Open sets and _finalize clears.
 */
#include "Globals.h"

#include "PrefClass.h"

namespace Globals {
std::shared_ptr<PrefClass> gPref;
}  // namespace Globals
