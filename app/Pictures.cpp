#include "Pictures.h"

namespace {
// Loads the file into the cache on the first call that can read it; a failed load leaves the
// cache empty so that the next call tries again.
PictureRef Cached(PictureRef& pic, const char* fileName) {
    if (pic) return pic;
    auto resources = _GetApplicationBundleResources();
    if (!resources) return nullptr;
    auto file = resources->Child(fileName);
    pic = file ? file->OpenAsPicture() : nullptr;
    return pic;
}
}  // namespace

#define BUNDLE_PICTURE(accessor, fileName) \
    PictureRef accessor() {                \
        static PictureRef pic;             \
        return Cached(pic, fileName);      \
    }

BUNDLE_PICTURE(Prefs_General, "Prefs_General.tiff")
BUNDLE_PICTURE(Prefs_AudioDriver, "Prefs_Audio Driver.tiff")
BUNDLE_PICTURE(Record1BN, "Record1BN.tiff")
BUNDLE_PICTURE(icnFolder, "icnFolder.png")
BUNDLE_PICTURE(voice, "voice.png")
BUNDLE_PICTURE(aboutquoravellian, "aboutquoravellian.png")
