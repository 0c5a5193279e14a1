// The bundle pictures: each loaded from the Resources folder at the first call that finds and
// reads its file, the same picture from then on; nil (and tried again next time) until then.
#pragma once

#include "Framework.h"

PictureRef Prefs_General();
PictureRef Prefs_AudioDriver();
PictureRef Record1BN();
PictureRef icnFolder();
PictureRef voice();
PictureRef aboutquoravellian();
