// The bundle pictures: loaded from the Resources folder when first found, cached from then on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <QCoreApplication>

#include "Pictures.h"

namespace fs = std::filesystem;

namespace {

class BundlePictures : public ::testing::Test {
protected:
    void SetUp() override {
        resources_ = fs::path(std::getenv("HOME")) / "Resources";
        fs::create_directories(resources_);
        _SetBundleResourcesForTesting(std::make_shared<FolderItem>(resources_));
    }
    void TearDown() override { _SetBundleResourcesForTesting(nullptr); }

    // Copies the shipped picture of that name into the test's Resources folder under `as`.
    void Install(const std::string& name, const std::string& as) {
        fs::copy_file(fs::path(QUORAVELLIAN_RESOURCES_DIR) / name, resources_ / as,
                      fs::copy_options::overwrite_existing);
    }
    void Install(const std::string& name) { Install(name, name); }

    fs::path resources_;
};

}  // namespace

// Each test uses its own accessors: the caches live as long as the process.

TEST_F(BundlePictures, AMissingFileIsTriedAgainUntilItAppearsThenCachedForGood) {
    EXPECT_EQ(Prefs_AudioDriver(), nullptr);
    Install("Prefs_Audio Driver.tiff", "Prefs_AudioDriver.tiff");  // without the blank: not it
    EXPECT_EQ(Prefs_AudioDriver(), nullptr);

    Install("Prefs_Audio Driver.tiff");
    auto first = Prefs_AudioDriver();
    ASSERT_TRUE(first);
    EXPECT_GT(first->Width(), 0);

    fs::remove(resources_ / "Prefs_Audio Driver.tiff");
    EXPECT_EQ(Prefs_AudioDriver(), first);  // nothing is read again
}

TEST_F(BundlePictures, AFileThatIsNoPictureGivesNilAtEveryCall) {
    std::ofstream(resources_ / "voice.png") << "not a picture";
    EXPECT_EQ(voice(), nullptr);
    EXPECT_EQ(voice(), nullptr);
    Install("voice.png");
    EXPECT_TRUE(voice());
}

TEST_F(BundlePictures, ReplacingALoadedFileGoesUnnoticed) {
    Install("Record1BN.tiff");
    auto first = Record1BN();
    ASSERT_TRUE(first);
    Install("icnFolder.png", "Record1BN.tiff");
    EXPECT_EQ(Record1BN(), first);
}

TEST_F(BundlePictures, EachPictureStandsOnItsOwn) {
    Install("Prefs_General.tiff");
    Install("icnFolder.png");
    EXPECT_EQ(aboutquoravellian(), nullptr);
    EXPECT_TRUE(Prefs_General());
    EXPECT_TRUE(icnFolder());
    Install("aboutquoravellian.png");
    auto about = aboutquoravellian();
    ASSERT_TRUE(about);
    EXPECT_EQ(about->Width(), 256);
}

TEST(BundlePicturesWithoutApplicationObject, AreLookedForBesideTheProgramsFolder) {
    // Found from the running program itself: start-up needs the folder before it registers the
    // application object.
    _SetBundleResourcesForTesting(nullptr);
    ASSERT_EQ(_GetAppObject(), nullptr);
    const fs::path executable = QCoreApplication::applicationFilePath().toStdString();
    EXPECT_EQ(Need(_GetApplicationBundleResources()).NativePath(),
              executable.parent_path().parent_path() / "Resources");
}
