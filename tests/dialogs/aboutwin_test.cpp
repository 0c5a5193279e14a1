/*
 * Tests the About window through its public controls. The fixture registers the framework and
 * window classes once per suite, and after each test closes any window still open, so the next
 * ::AboutWin() call builds a new one. The tests check the layout and notice text, that a press
 * anywhere on the content closes the window, and that a modal showing ends on a press. They also
 * check that the picture is read from the bundle's Resources folder, by running the test binary
 * again from a copy placed inside a bundle, with an environment variable set.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <QImage>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include "AboutWin.h"
#include "Framework.h"

namespace fs = std::filesystem;
using AboutWinClass = class AboutWin;

namespace {

// Environment variable that marks the child run. When it is set, the picture test takes its
// in-bundle branch instead of spawning another copy of itself.
constexpr const char* kInBundle = "ABOUTWIN_TEST_IN_BUNDLE";

class AboutWinTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        _RegisterFrameworkClasses();
        _RegisterAboutWin();
    }
    void TearDown() override {
        // Closing here clears the implicit instance. Without this, a later test's ::AboutWin()
        // would get the window left open by this one.
        if (auto window = _GetImplicitWindow(AboutWin::kClassName)) window->Close();
    }

    // A press as the user makes it: on whatever widget lies at that point of the content area.
    static void PressAt(const std::shared_ptr<AboutWinClass>& window, QPoint point) {
        QWidget* content = window->_Content();
        // childAt gives the topmost child under the point, or null on a bare spot. In that case
        // the press goes to the content widget itself.
        QPointer<QWidget> target = content->childAt(point);
        if (!target) target = content;
        // mousePress takes a position local to its widget, so the content-area point is mapped
        // into the target's own coordinates.
        QTest::mousePress(target, Qt::LeftButton, {}, target->mapFrom(content, point));
    }
};

TEST_F(AboutWinTest, ShowsTitleNoticeAndPictureArea) {
    auto window = ::AboutWin();
    // While the window stays open, a second call returns the same object.
    EXPECT_EQ(::AboutWin(), window);
    EXPECT_EQ(window->Title(), "About Quoravellian...");
    EXPECT_EQ(window->Width(), 330);
    EXPECT_EQ(window->Height(), 200);
    EXPECT_EQ(window->StaticText1()->Text(), "Copyright \u00A9 2026 Ostrel Utilities\rAll rights reserved.");
    EXPECT_TRUE(window->StaticText1()->_Widget()->font().bold());
    auto canvas = window->Canvas1();
    // The canvas runs past both edges of the 200-high window: it starts at -42 and ends at 214,
    // which gives a height of 256.
    EXPECT_EQ(canvas->Top(), -42);
    EXPECT_EQ(canvas->Top() + canvas->Height(), 214);
    EXPECT_EQ(canvas->Left(), 48);
    EXPECT_EQ(canvas->Width(), 256);
}

struct Press {
    const char* name;
    QPoint point;
};

// Makes gtest print the case name instead of a byte dump of the struct.
void PrintTo(const Press& press, std::ostream* out) { *out << press.name; }

class AboutWinPress : public AboutWinTest, public ::testing::WithParamInterface<Press> {};

TEST_P(AboutWinPress, ClosesTheWindow) {
    auto window = ::AboutWin();
    PressAt(window, GetParam().point);
    EXPECT_TRUE(window->IsClosed());
    EXPECT_EQ(_GetImplicitWindow(AboutWin::kClassName), nullptr);
}

// The points fall on the canvas, which spans x 48 to 304, on the notice, and on two bare spots
// left and right of the canvas. The lambda turns each name into the test's suffix.
INSTANTIATE_TEST_SUITE_P(Anywhere, AboutWinPress,
                         ::testing::Values(Press{"OnThePicture", {150, 60}}, Press{"OnTheNotice", {20, 180}},
                                           Press{"OnTheBareWindowTopLeft", {20, 20}},
                                           Press{"OnTheBareWindowRight", {320, 100}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AboutWinTest, MouseDownClosesWhateverTheCoordinatesAndReportsFalse) {
    auto window = ::AboutWin();
    // Coordinates far outside the window still close it, and the handler returns false.
    EXPECT_FALSE(window->Event_MouseDown(-1000, 99999));
    EXPECT_TRUE(window->IsClosed());
}

// Shown modally as the About command shows it; a press ends the modal loop, and the next
// window is a new one with the same layout.
TEST_F(AboutWinTest, BuildsAgainAfterAPressClosedItsModalWindow) {
    auto first = ::AboutWin();
    // Queued so the press runs inside the modal loop, because ShowModal blocks until the window
    // closes.
    QTimer::singleShot(0, [first] { PressAt(first, {150, 60}); });
    QTimer fallback;
    fallback.setSingleShot(true);
    // If the press fails, this closes the window after 5 s so the test cannot hang. Once it has
    // fired, isActive() is false and the check below fails.
    QObject::connect(&fallback, &QTimer::timeout, [first] { first->Close(); });
    fallback.start(5000);
    first->ShowModal();
    EXPECT_TRUE(fallback.isActive()) << "the press did not close the window";
    fallback.stop();

    auto second = ::AboutWin();
    // A different object is returned, which shows that the press cleared the implicit instance.
    EXPECT_NE(second, first);
    EXPECT_FALSE(second->IsClosed());
    EXPECT_EQ(second->Title(), "About Quoravellian...");
    EXPECT_EQ(second->StaticText1()->Text(), "Copyright \u00A9 2026 Ostrel Utilities\rAll rights reserved.");
    EXPECT_EQ(second->Canvas1()->Top(), -42);
}

// The picture comes from the bundle's Resources folder, found beside the executable; this test
// runs itself again from a copy of the executable inside a private bundle.
TEST(AboutWinPicture, TakesThePictureFromTheBundleOnceAndOpensWithoutIt) {
    _RegisterFrameworkClasses();
    _RegisterAboutWin();
    // Parent run: copies the running executable into a bundle under HOME, starts the copy with the
    // flag set and only this test selected, then judges the child by its exit code and gtest
    // summary.
    if (!std::getenv(kInBundle)) {
        const fs::path bundle = fs::path(std::getenv("HOME")) / "Quoravellian";
        fs::create_directories(bundle / "bin");
        fs::create_directories(bundle / "Resources");
        const fs::path copy = bundle / "bin" / "quoravellian";
        // /proc/self/exe is the Linux link to the running binary.
        fs::copy_file(fs::read_symlink("/proc/self/exe"), copy, fs::copy_options::overwrite_existing);
        QProcess child;
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kInBundle, "1");
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QString::fromStdString(copy.string()),
                    {"--gtest_filter=AboutWinPicture.*"});
        // The child is given at most 60 s; if it runs longer, this assertion fails.
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        const auto output = child.readAll().toStdString();
        EXPECT_EQ(child.exitCode(), 0) << output;
        // Stdout and stderr are merged, so gtest's summary line is searched for in the combined
        // output.
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
        return;
    }

    // Child run: with an Application registered, the bundle's resources are found from the copied
    // executable's location.
    _RuntimeRegisterAppObject(std::make_shared<Application>());
    auto resources = _GetApplicationBundleResources();
    ASSERT_NE(resources, nullptr);
    const fs::path pictureFile = resources->NativePath() / "aboutquoravellian.png";

    // No picture file exists yet. The window still opens, without a backdrop, and shows the
    // notice.
    auto withoutFile = ::AboutWin();
    EXPECT_EQ(withoutFile->Canvas1()->Backdrop(), nullptr);
    EXPECT_EQ(withoutFile->StaticText1()->Text().substr(0, 9), "Copyright");
    withoutFile->Event_MouseDown(150, 60);
    ASSERT_TRUE(withoutFile->IsClosed());

    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    // Writes a 256 by 256 picture where the window looks for it.
    ASSERT_TRUE(image.save(QString::fromStdString(pictureFile.string())));
    auto withFile = ::AboutWin();
    auto picture = withFile->Canvas1()->Backdrop();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Width(), 256);
    withFile->Event_MouseDown(150, 60);

    // Built again after the file is gone: the picture loaded before is used.
    fs::remove(pictureFile);
    auto again = ::AboutWin();
    EXPECT_NE(again, withFile);
    // The same Picture object comes back after the file is removed, so the picture was loaded once
    // and kept.
    EXPECT_EQ(again->Canvas1()->Backdrop(), picture);
    again->Close();
}

}  // namespace
