// Windows: construction events, implicit instances, modal display, key and mouse routing, and
// controls locked to the content area's edges.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "Framework.h"

namespace {

// Records the construction events, keys and mouse presses it sees, so the tests can compare them;
// consumeKeys decides what KeyDown returns.
class TestWindow : public Window {
    FRAMEWORK_CLASS("TestWindow.TestWindow")
public:
    std::vector<std::string> events;
    std::vector<std::string> keys;
    std::vector<QPoint> presses;
    bool consumeKeys = false;
    bool visibleAtOpen = true;

    void Layout() override {
        events.push_back("Layout");
        // Placement is kept by the framework; the first test reads it back with _KeptProperty.
        _SetProperties(*this, PropertyList()
                                  .Integer("Width", 240)
                                  .Integer("Height", 160)
                                  .String("Title", "Test")
                                  .Boolean("Visible", true)
                                  .Integer("Placement", 0));
    }

    void CreateControls() override {
        events.push_back("CreateControls");
        auto self = std::static_pointer_cast<TestWindow>(shared_from_this());
        // The area is locked to all four edges, so it stretches with the content area.
        Add<TextArea>("Area", PropertyList().Integer("Left", 0).Integer("Top", 0).Integer("Width", 240)
                                  .Integer("Height", 100).Boolean("LockLeft", true).Boolean("LockTop", true)
                                  .Boolean("LockRight", true).Boolean("LockBottom", true));
        // The Open handlers of the area and the button are raised after AddMenuHandlers and before
        // the window's own Open.
        RuntimeAddEventHandler(_ControlByName("Area"), "Open",
                               RuntimeCreateDelegate(&TestWindow::AreaOpen, self, "( TextArea )"));
        // Locked right and bottom, the button keeps its distance from those edges when the window
        // grows.
        Add<PushButton>("Button", PropertyList().Integer("Left", 180).Integer("Top", 130).Integer("Width", 50)
                                      .Integer("Height", 20).Boolean("LockRight", true).Boolean("LockBottom", true));
        RuntimeAddEventHandler(_ControlByName("Button"), "Open",
                               RuntimeCreateDelegate(&TestWindow::ButtonOpen, self, "( PushButton )"));
        // With no lock the label stays where it was put.
        Add<Label>("Label", PropertyList().Integer("Left", 10).Integer("Top", 110).Integer("Width", 60)
                                .Integer("Height", 20).String("Text", "Label"));
        // A Top of -10 puts part of the canvas above the content area, which the mouse test uses
        // to check the coordinates it gets.
        Add<Canvas>("Canvas", PropertyList().Integer("Left", 100).Integer("Top", -10).Integer("Width", 40)
                                  .Integer("Height", 40));
    }

    void AddMenuHandlers(std::shared_ptr<Window>) override { events.push_back("AddMenuHandlers"); }

    void Event_Open() override {
        events.push_back("Open");
        // Records whether the window was already on screen while Open ran; the first test expects
        // it was not.
        visibleAtOpen = _Widget()->isVisible();
    }

    bool Event_KeyDown(std::string key) override {
        keys.push_back(key);
        // True eats the key, so the focused control never sees it.
        return consumeKeys;
    }

    bool Event_MouseDown(std::int32_t x, std::int32_t y) override {
        presses.emplace_back(x, y);
        // False leaves the press to the control under it.
        return false;
    }

    void AreaOpen(std::shared_ptr<TextArea>) { events.push_back("Area.Open"); }
    void ButtonOpen(std::shared_ptr<PushButton>) { events.push_back("Button.Open"); }

    template <class T>
    std::shared_ptr<T> Control(std::string_view name) { return RuntimeCheckCast<T>(_ControlByName(name)); }
    QWidget* WidgetOf(std::string_view name) {
        return RuntimeCheckCast<RectControl>(_ControlByName(name))->_Widget();
    }

private:
    template <class T>
    void Add(std::string name, const PropertyList& properties) {
        auto control = __New<T>();
        control->Constructor();
        _AddControl(name, control);
        _SetProperties(*_ControlByName(name), properties);
    }
};

class WindowTest : public ::testing::Test {
protected:
    // The window is constructed, and so shown, in SetUp, so its construction events have all been
    // raised before each test starts.
    void SetUp() override {
        _RegisterFrameworkClasses();
        RuntimeRegisterClass({TestWindow::kClassName, "Window", {}, {}});
        window = RuntimeNewObject<TestWindow>();
        window->Constructor();
    }
    void TearDown() override {
        // The test's reference is dropped before the framework releases its windows.
        window = nullptr;
        _ReleaseWindows();
    }

    std::shared_ptr<TestWindow> window;
};

TEST_F(WindowTest, ConstructionRaisesItsEventsInOrderAndShowsTheWindowOnlyAtTheEnd) {
    EXPECT_EQ(window->events, (std::vector<std::string>{"Layout", "CreateControls", "AddMenuHandlers", "Area.Open",
                                                        "Button.Open", "Open"}));
    // The window turns visible only after its Open event.
    EXPECT_FALSE(window->visibleAtOpen);
    EXPECT_TRUE(window->Visible());
    EXPECT_EQ(window->Title(), "Test");
    EXPECT_EQ(window->_Content()->size(), QSize(240, 160));
    EXPECT_EQ(window->Width(), 240);
    EXPECT_EQ(window->Height(), 160);
    ASSERT_NE(window->_KeptProperty("Placement"), nullptr);
    EXPECT_EQ(std::get<std::int32_t>(*window->_KeptProperty("Placement")), 0);
}

TEST_F(WindowTest, IsTheImplicitInstanceUntilClosedAndThenReleasesItsControls) {
    EXPECT_EQ(_GetImplicitWindow(TestWindow::kClassName), window);
    EXPECT_EQ(_OpenWindows(), std::vector<WindowRef>{window});
    // Weak pointers let the test see whether the area and the window are freed once closed.
    std::weak_ptr<TextArea> area = window->Control<TextArea>("Area");
    std::weak_ptr<Window> weakWindow = window;

    window->Close();

    EXPECT_TRUE(window->IsClosed());
    EXPECT_FALSE(window->_Widget()->isVisible());
    EXPECT_EQ(_GetImplicitWindow(TestWindow::kClassName), nullptr);
    EXPECT_TRUE(_OpenWindows().empty());
    // Closing releases the window's controls at once.
    EXPECT_TRUE(area.expired());
    window = nullptr;
    EXPECT_TRUE(weakWindow.expired());  // the framework holds no reference to a closed window
}

TEST_F(WindowTest, TheCloseBoxClosesTheWindow) {
    // Closing the Qt window directly, as its close box does, has the same effect as Close.
    window->_Widget()->close();
    EXPECT_TRUE(window->IsClosed());
    EXPECT_EQ(_GetImplicitWindow(TestWindow::kClassName), nullptr);
}

TEST_F(WindowTest, ShowModalMakesAVisibleWindowModalAndReturnsWhenItCloses) {
    ASSERT_TRUE(window->_Widget()->isVisible());
    Qt::WindowModality modality = Qt::NonModal;
    bool visible = false;
    // The timer fires inside the event loop that ShowModal runs; it reads the state there and then
    // closes the window so that ShowModal can return.
    QTimer::singleShot(10, [&] {
        modality = window->_Widget()->windowModality();
        visible = window->_Widget()->isVisible();
        window->Close();
    });
    window->ShowModal();
    EXPECT_EQ(modality, Qt::ApplicationModal);
    EXPECT_TRUE(visible);
    EXPECT_TRUE(window->IsClosed());
}

TEST_F(WindowTest, KeysReachTheWindowBeforeTheFocusedControl) {
    auto area = window->Control<TextArea>("Area");
    area->Text("");
    auto edit = window->WidgetOf("Area");

    window->consumeKeys = true;
    // With consumeKeys true, the window takes the key before the text area sees it.
    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_EQ(area->Text(), "");

    window->consumeKeys = false;
    QTest::keyClick(edit, Qt::Key_B);
    // The key reaches the area lowercase, as no Shift is held.
    EXPECT_EQ(area->Text(), "b");

    struct Case { Qt::Key key; Qt::KeyboardModifiers modifiers; std::vector<std::string> seen; };
    const Case cases[] = {
        {Qt::Key_Escape, Qt::NoModifier, {"\x1B"}}, {Qt::Key_Return, Qt::NoModifier, {"\r"}},
        {Qt::Key_Left, Qt::NoModifier, {"\x1C"}},   {Qt::Key_Down, Qt::NoModifier, {"\x1F"}},
        {Qt::Key_Backspace, Qt::NoModifier, {"\x08"}}, {Qt::Key_Delete, Qt::NoModifier, {"\x7F"}},
        {Qt::Key_A, Qt::ControlModifier, {}},       {Qt::Key_F5, Qt::NoModifier, {}},
        {Qt::Key_Tab, Qt::NoModifier, {"\t"}},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so each one sees only its own key.
        window->keys.clear();
        QTest::keyClick(edit, c.key, c.modifiers);
        EXPECT_EQ(window->keys, c.seen) << "key " << c.key;
    }
}

TEST_F(WindowTest, AKeyLeftByTheControlReachesTheWindowOnce) {
    auto label = window->WidgetOf("Label");  // takes no keys: Qt passes them up to the window
    window->keys.clear();
    QTest::keyClick(label, Qt::Key_Escape);
    // The key that the label leaves reaches the window once, not once for the label and again for
    // the window.
    EXPECT_EQ(window->keys, std::vector<std::string>{"\x1B"});
}

// The menu bar's keys are its own, also in a window that takes every key it sees (the main window
// takes Escape): the user moves through the bar with the keys and leaves it with Escape, and the
// keyboard goes back to the text area, whose keys reach the window again. Keys go through the
// window, where Qt sends them.
TEST_F(WindowTest, KeysOfTheMenuBarAreItsOwn) {
    auto bar = RuntimeNewObject<MenuBar>();
    auto file = RuntimeNewObject<MenuItem>();
    file->Constructor("&File", {});
    auto open = RuntimeNewObject<MenuItem>();
    open->Constructor("Open...", {});
    file->Append(open);
    bar->Append(file);
    window->MenuBar(bar);
    window->Show();
    // Keys go to the window's native handle, so the window must be active first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window->_Widget()));
    QWidget* area = window->WidgetOf("Area");
    area->setFocus();
    QMenuBar* qtBar = window->_Widget()->menuBar();
    QWindow* keyboard = window->_Widget()->windowHandle();
    // With consumeKeys true the window would eat any key it saw, so an empty list below shows the
    // bar kept its keys.
    window->consumeKeys = true;
    window->keys.clear();

    QTest::keyClick(keyboard, Qt::Key_Alt);
    ASSERT_TRUE(qtBar->hasFocus()) << "Alt gives the bar the keyboard";
    QTest::keyClick(keyboard, Qt::Key_Down);
    auto menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "Down opens File";
    QTest::keyClick(keyboard, Qt::Key_Escape);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_TRUE(qtBar->hasFocus()) << "Escape in a menu opened from the bar's keyboard goes back to the bar";
    QTest::keyClick(keyboard, Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), area) << "Escape on the bar hands the keyboard back";
    EXPECT_TRUE(window->keys.empty());

    QTest::keyClick(keyboard, Qt::Key_Escape);
    // Once the keyboard is back with the area, the next Escape reaches the window.
    EXPECT_EQ(window->keys, std::vector<std::string>{"\x1B"});
}

TEST_F(WindowTest, PressesThatNoControlTakesReachMouseDownInContentCoordinates) {
    QTest::mouseClick(window->_Content(), Qt::LeftButton, {}, QPoint(200, 105));
    QTest::mouseClick(window->WidgetOf("Label"), Qt::LeftButton, {}, QPoint(5, 6));
    QTest::mouseClick(window->WidgetOf("Canvas"), Qt::LeftButton, {}, QPoint(3, 20));
    // Presses are given in content coordinates: the label at (10, 110) plus (5, 6) gives (15,
    // 116), and the canvas at (100, -10) plus (3, 20) gives (103, 10).
    EXPECT_EQ(window->presses, (std::vector<QPoint>{{200, 105}, {15, 116}, {103, 10}}));

    window->presses.clear();
    int clicked = 0;
    QObject::connect(static_cast<QPushButton*>(window->WidgetOf("Button")), &QPushButton::clicked, [&] { ++clicked; });
    QTest::mouseClick(window->WidgetOf("Button"), Qt::LeftButton);
    QTest::mouseClick(window->WidgetOf("Area"), Qt::LeftButton);
    // The button and the text area take their presses, so MouseDown is not raised, and the
    // button's clicked signal fires once.
    EXPECT_TRUE(window->presses.empty());
    EXPECT_EQ(clicked, 1);
}

TEST_F(WindowTest, ControlsLockedToEdgesFollowTheContentArea) {
    // The frame and any bars outside the content area make up chrome, so adding it turns a content
    // size into a window size.
    QSize chrome = window->_Widget()->size() - window->_Content()->size();
    window->_Widget()->resize(QSize(290, 190) + chrome);
    QCoreApplication::processEvents();

    ASSERT_EQ(window->_Content()->size(), QSize(290, 190));
    EXPECT_EQ(window->Width(), 290);
    // The content grew by 50 by 30: the area goes from 240 by 100 to 290 by 130, and the button
    // from (180, 130) to (230, 160).
    EXPECT_EQ(window->WidgetOf("Area")->geometry(), QRect(0, 0, 290, 130));    // stretched
    EXPECT_EQ(window->WidgetOf("Button")->geometry(), QRect(230, 160, 50, 20));  // moved
    EXPECT_EQ(window->WidgetOf("Label")->geometry(), QRect(10, 110, 60, 20));    // stays
}

TEST_F(WindowTest, SizeLimitsAndResizeableApplyToTheContentArea) {
    _SetProperties(*window, PropertyList().Integer("MinWidth", 100).Integer("MinHeight", 80)
                                .Integer("MaxWidth", 500).Integer("MaxHeight", 400));
    QSize chrome = window->_Widget()->size() - window->_Content()->size();
    // The limits are set for the content area, so the window's own limits include chrome.
    EXPECT_EQ(window->_Widget()->minimumSize(), QSize(100, 80) + chrome);
    EXPECT_EQ(window->_Widget()->maximumSize(), QSize(500, 400) + chrome);

    _SetProperties(*window, PropertyList().Boolean("Resizeable", false).Boolean("CloseButton", false)
                                .Boolean("MaximizeButton", false));
    // Not resizeable pins the minimum and the maximum to the same size.
    EXPECT_EQ(window->_Widget()->minimumSize(), window->_Widget()->maximumSize());
    EXPECT_FALSE(window->_Widget()->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(window->_Widget()->windowFlags() & Qt::WindowMaximizeButtonHint);
    // Changing Qt window flags hides a widget, so the window must be shown again afterwards.
    EXPECT_TRUE(window->_Widget()->isVisible());
}

// Open shows the main window however the user left it: back from the task bar, in front of the
// others and holding the keyboard.
TEST_F(WindowTest, ShowRestoresRaisesAndActivatesTheWindow) {
    struct Case {
        const char* name;
        std::function<void(QMainWindow&)> leave;
        Qt::WindowStates expected;
    };
    const Case cases[] = {
        {"minimized", [](QMainWindow& w) { w.showMinimized(); }, Qt::WindowNoState},
        {"minimized from maximized", [](QMainWindow& w) {
             w.showMaximized();
             w.setWindowState(Qt::WindowMaximized | Qt::WindowMinimized);
         }, Qt::WindowMaximized},
        {"hidden", [](QMainWindow& w) { w.hide(); }, Qt::WindowNoState},
        {"behind another window", [](QMainWindow&) {}, Qt::WindowNoState},
    };
    // A second window that takes the activation, so each case starts with the test window not in
    // front.
    QWidget other;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QMainWindow& widget = *window->_Widget();
        // The state is reset, both windows are shown and the other one is made active before each
        // case leaves the test window in its own way.
        widget.setWindowState(Qt::WindowNoState);
        widget.show();
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        c.leave(widget);
        QCoreApplication::processEvents();

        // One Show must undo whichever state the case left.
        window->Show();

        EXPECT_TRUE(QTest::qWaitForWindowActive(&widget));
        EXPECT_EQ(widget.windowState(), c.expected);
        EXPECT_TRUE(widget.isVisible());
        EXPECT_EQ(QApplication::activeWindow(), &widget);
    }
}

TEST_F(WindowTest, TheFrontWindowIsTheNewestVisibleOne) {
    auto second = RuntimeNewObject<TestWindow>();
    second->Constructor();
    // A newly constructed window is shown and comes in front of the first.
    EXPECT_EQ(_FrontWindow(), second);
    second->Close();
    // Once the newer window closes, the first one is the front window again.
    EXPECT_EQ(_FrontWindow(), window);
}

}  // namespace
