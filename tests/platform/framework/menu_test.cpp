// Menus: the model, choosing an item (routing, enabling, Quit, the standard Edit commands), the
// menu bar shown in a window with its shortcuts, and the application's commands that need no window.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "Application.h"
#include "Menu.h"
#include "Window.h"

namespace {

// Each handler and each enable event appends here, so tests check both what ran and in what order.
// Tests clear it before the steps they check.
std::vector<std::string> gLog;

template <class T = MenuItem>
std::shared_ptr<T> NewItem(std::string name, std::string text, std::string shortcut = "") {
    // Every item is made with AutoEnable on, so unless a test turns it off, whether an item is
    // enabled depends on whether something serves it.
    auto item = RuntimeNewObject<T>();
    item->Constructor();
    item->Name(std::move(name));
    item->AutoEnable(true);
    item->Text(std::move(text));
    item->KeyboardShortcut(std::move(shortcut));
    return item;
}

// Builds two menus: File with five items, the third a "-" separator, and Edit with six. The "Cmd+"
// shortcuts show as "Ctrl+" in the Qt bar. The Quit item is served without any handler being
// added.
MenuBarRef BuildBar() {
    auto bar = RuntimeNewObject<MenuBar>();
    auto file = NewItem("FileMenu", "&File");
    bar->Append(file);
    file->Append(NewItem("FileOpen", "Open...", "Cmd+O"));
    file->Append(NewItem("FileRecord", "Rec (Save)", "Cmd+R"));
    file->Append(NewItem("FileSeparator", "-"));
    file->Append(NewItem<PrefsMenuItem>("FilePrefs", "Preferences...", "Cmd+,"));
    file->Append(NewItem<QuitMenuItem>("FileQuit", "&Quit", "Cmd+Q"));
    auto edit = NewItem("EditMenu", "Edit");
    bar->Append(edit);
    edit->Append(NewItem("EditUndo", "Undo", "Cmd+Z"));
    edit->Append(NewItem("EditCut", "Cut", "Cmd+X"));
    edit->Append(NewItem("EditCopy", "Copy", "Cmd+C"));
    edit->Append(NewItem("EditPaste", "Paste", "Cmd+V"));
    edit->Append(NewItem("EditClear", "Clear"));
    edit->Append(NewItem("EditSelectAll", "Select &All", "Cmd+A"));
    return bar;
}

class TestApp : public Application {
public:
    // Handlers return true to say they served the choice.
    bool OnOpen() { gLog.push_back("app:FileOpen"); return true; }
    bool OnPrefs() { gLog.push_back("app:FilePrefs"); return true; }
    void Event_EnableMenuItems() override {
        gLog.push_back("app:EnableMenuItems");
        // Enables FileOpen only when enableOpen is set, so a test can turn off AutoEnable and
        // watch this event decide.
        if (enableOpen) Need(MenuBar())._Lookup("FileOpen")->Enable();
    }
    bool enableOpen = false;
};

class TestWindow : public Window {
public:
    // Returning false passes the choice on to the application.
    bool OnOpen() { gLog.push_back("window:FileOpen"); return handles; }
    void Event_EnableMenuItems() override { gLog.push_back("window:EnableMenuItems"); }
    bool handles = true;
};

class Menus : public ::testing::Test {
protected:
    // Each SetUp makes a new application and registers it, with the fixture's bar, as the app
    // object. The bar itself is made once per fixture instance.
    void SetUp() override {
        gLog.clear();
        app_ = std::make_shared<TestApp>();
        app_->MenuBar(bar_);
        _RuntimeRegisterAppObject(app_);
    }
    // Closing the window and unregistering the application keep one test's objects from being
    // reached by the next test's routing.
    void TearDown() override {
        if (window_) window_->Close();
        _RuntimeRegisterAppObject(nullptr);
    }

    void AddAppHandler(const char* itemName, bool (TestApp::*handler)()) {
        // Registered on the application, so the handler serves its item whether or not a window is
        // open.
        app_->_AddMenuHandler(itemName, RuntimeCreateDelegate(handler, app_, "(  ) as Boolean"));
    }
    // A framework window with the bar, shown and in front.
    void OpenFrontWindow() {
        window_ = std::make_shared<TestWindow>();
        window_->Constructor();
        window_->MenuBar(bar_);
        window_->Show();
        // Activating the window and waiting for it makes it the front window, which routing asks
        // first.
        window_->_Widget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_->_Widget()));
        ASSERT_EQ(_FrontWindow(), window_);
    }

    MenuBarRef bar_ = BuildBar();
    std::shared_ptr<TestApp> app_;
    std::shared_ptr<TestWindow> window_;
};

TEST(MenuModel, AppendChildLookupAndTag) {
    const MenuBarRef bar = BuildBar();
    // Item takes a zero-based index; 2 and -1 are out of range and give nil.
    ASSERT_EQ(bar->Count(), 2);
    EXPECT_EQ(bar->Item(0)->Name(), "FileMenu");
    EXPECT_EQ(bar->Item(1)->Name(), "EditMenu");
    EXPECT_EQ(bar->Item(2), nullptr);
    EXPECT_EQ(bar->Item(-1), nullptr);
    const MenuItemRef file = bar->Child("FileMenu");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Item(4)->Name(), "FileQuit");
    EXPECT_EQ(bar->Child("FileQuit"), nullptr) << "Child sees direct children only";
    EXPECT_EQ(bar->_Lookup("FileQuit"), file->Item(4));
    EXPECT_EQ(bar->_Lookup("EditSelectAll"), bar->Child("EditMenu")->Item(5));
    EXPECT_EQ(bar->_Lookup("Missing"), nullptr);
    EXPECT_NE(RuntimeCheckCast<QuitMenuItem>(bar->_Lookup("FileQuit")), nullptr);

    // Depth first: a name inside an earlier menu comes before a later sibling of that name.
    auto first = NewItem("Twin", "in File");
    file->Append(first);
    bar->Append(NewItem("Twin", "on the bar"));
    EXPECT_EQ(bar->_Lookup("Twin"), first);

    // Constructor with a text and a tag keeps the tag exactly as given, whether it is a number, a
    // string or an object reference.
    const Variant tags[] = {Variant(std::int32_t{7}), Variant(std::string("voice")), Variant(ObjectRef(file))};
    for (const auto& tag : tags) {
        MenuItem item;
        item.Constructor("Ada", tag);
        EXPECT_EQ(item.Text(), "Ada");
        EXPECT_EQ(item.Tag(), tag);
    }
}

TEST(MenuModel, DeferredChildrenAreMadeOnceWhenFirstAskedFor) {
    const std::pair<const char*, std::function<bool(const MenuItem&)>> asks[] = {
        {"Count", [](const MenuItem& item) { return item.Count() == 1; }},
        {"Item", [](const MenuItem& item) { return item.Item(0) != nullptr; }},
        {"Child", [](const MenuItem& item) { return item.Child("Late") != nullptr; }},
        {"_Lookup", [](const MenuItem& item) { return item._Lookup("Late") != nullptr; }},
    };
    for (const auto& [name, ask] : asks) {
        MenuItem item;
        int fills = 0;
        // The fill runs on the first call to Count, Item, Child or _Lookup, not when it is set,
        // and the Append inside it does not run it again.
        item._FillWhenNeeded([&fills](MenuItem& self) {
            ++fills;
            self.Append(NewItem("Late", "Late"));
        });
        EXPECT_EQ(fills, 0) << name;
        EXPECT_TRUE(ask(item)) << name;
        EXPECT_TRUE(ask(item)) << name;
        EXPECT_EQ(fills, 1) << name;
    }
}

TEST_F(Menus, ChoosingRoutesToTheFrontWindowThenTheApplication) {
    struct Case {
        bool windowHandler;
        bool windowHandles;
        bool appHandler;
        std::vector<std::string> handlersRun;
        bool served;
    };
    const Case cases[] = {
        {true, true, true, {"window:FileOpen"}, true},
        {true, false, true, {"window:FileOpen", "app:FileOpen"}, true},
        {false, false, true, {"app:FileOpen"}, true},
        {false, false, false, {}, false},
    };
    for (const auto& c : cases) {
        // SetUp and TearDown run for each case, so every case gets a fresh application and window
        // while bar_ stays the same object. The framework's own TearDown at the end then finds no
        // window.
        SetUp();
        if (c.appHandler) AddAppHandler("FileOpen", &TestApp::OnOpen);
        OpenFrontWindow();
        window_->handles = c.windowHandles;
        if (c.windowHandler)
            window_->_AddMenuHandler("FileOpen", RuntimeCreateDelegate(&TestWindow::OnOpen, window_, "(  ) as Boolean"));
        gLog.clear();

        EXPECT_EQ(_ChooseMenuItem("FileOpen"), c.served);
        // The first two entries are the enable events, the application's then the window's, even
        // when only one handler exists. The rest are the handlers in the order they ran; in case
        // two, "window:FileOpen" comes before "app:FileOpen" because the window's handler returned
        // false.
        const std::vector<std::string> events(gLog.begin(), gLog.begin() + std::min<std::size_t>(2, gLog.size()));
        EXPECT_EQ(events, (std::vector<std::string>{"app:EnableMenuItems", "window:EnableMenuItems"}));
        const std::vector<std::string> handlers(gLog.begin() + std::min<std::size_t>(2, gLog.size()), gLog.end());
        EXPECT_EQ(handlers, c.handlersRun);
        TearDown();
        window_.reset();
    }
}

TEST_F(Menus, EnablingDecidesWhetherAnItemIsChosen) {
    AddAppHandler("FileOpen", &TestApp::OnOpen);
    const MenuItemRef open = bar_->_Lookup("FileOpen");
    const MenuItemRef record = bar_->_Lookup("FileRecord");

    // AutoEnable: served by a handler, or by nothing.
    EXPECT_TRUE(_ChooseMenuItem("FileOpen"));
    EXPECT_TRUE(open->Enabled());
    // No window is open here. FileRecord has no handler, so AutoEnable disables it and choosing it
    // does nothing.
    EXPECT_FALSE(_ChooseMenuItem("FileRecord"));
    EXPECT_FALSE(record->Enabled());
    EXPECT_FALSE(_ChooseMenuItem("Missing"));

    // Without AutoEnable the item keeps its state until an EnableMenuItems handler enables it.
    open->AutoEnable(false);
    open->Enabled(false);
    gLog.clear();
    // The enable event runs before the choice, but FileOpen stays disabled until enableOpen lets
    // the application's event enable it.
    EXPECT_FALSE(_ChooseMenuItem("FileOpen"));
    EXPECT_EQ(gLog, std::vector<std::string>{"app:EnableMenuItems"});
    app_->enableOpen = true;
    EXPECT_TRUE(_ChooseMenuItem("FileOpen"));
    EXPECT_EQ(gLog.back(), "app:FileOpen");
}

TEST_F(Menus, QuitItemEndsTheEventLoop) {
    // The choice is queued to run once exec has started, so Quit has an event loop to end. If it
    // does not end the loop, the watchdog ends it with 99 after 10 seconds.
    QTimer::singleShot(0, [] { EXPECT_TRUE(_ChooseMenuItem("FileQuit")); });
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(10000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

// A plain Qt window holding one text control, active and focused on it.
struct TextWindow {
    explicit TextWindow(QWidget* control) {
        // The layout makes the window the control's parent, so the window deletes the control
        // along with itself.
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(control);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        control->setFocus();
    }
    QWidget window;
};

TEST_F(Menus, EditItemsActOnTheFocusedTextControl) {
    auto* edit = new QPlainTextEdit("Hello world");
    TextWindow window(edit);
    ASSERT_EQ(QApplication::focusWidget(), edit);

    // Select All then Cut empties the text and leaves it on the clipboard. Two pastes double it,
    // Undo takes back only the last paste, and Select All with Clear empties it again.
    EXPECT_TRUE(_ChooseMenuItem("EditSelectAll"));
    EXPECT_TRUE(_ChooseMenuItem("EditCut"));
    EXPECT_EQ(edit->toPlainText(), "");
    EXPECT_EQ(QApplication::clipboard()->text(), "Hello world");
    EXPECT_TRUE(_ChooseMenuItem("EditPaste"));
    EXPECT_TRUE(_ChooseMenuItem("EditPaste"));
    EXPECT_EQ(edit->toPlainText(), "Hello worldHello world");
    EXPECT_TRUE(_ChooseMenuItem("EditUndo"));
    EXPECT_EQ(edit->toPlainText(), "Hello world");
    EXPECT_TRUE(_ChooseMenuItem("EditSelectAll"));
    EXPECT_TRUE(_ChooseMenuItem("EditClear"));
    EXPECT_EQ(edit->toPlainText(), "");
}

TEST_F(Menus, EditItemsLeaveAReadOnlyFieldsTextAndNeedAFocusedControl) {
    // The field becomes owned by the TextWindow and is deleted when the block below ends.
    auto* field = new QLineEdit("/home/user/Desktop");
    field->setReadOnly(true);
    {
        TextWindow window(field);
        EXPECT_TRUE(_ChooseMenuItem("EditSelectAll"));
        EXPECT_TRUE(_ChooseMenuItem("EditCopy"));
        EXPECT_EQ(QApplication::clipboard()->text(), "/home/user/Desktop");
        // A read-only field is served only by Select All and Copy; Cut, Clear and Paste are
        // neither chosen nor enabled.
        for (const char* item : {"EditCut", "EditClear", "EditPaste"}) {
            EXPECT_FALSE(_ChooseMenuItem(item)) << item;
            EXPECT_FALSE(bar_->_Lookup(item)->Enabled()) << item;
        }
        EXPECT_EQ(field->text(), "/home/user/Desktop");
    }
    // Once the window is gone no text control has focus, so even Select All is not served.
    EXPECT_FALSE(_ChooseMenuItem("EditSelectAll"));
    EXPECT_FALSE(bar_->_Lookup("EditSelectAll")->Enabled());
}

// Titles are compared exactly, including the '&' of a mnemonic, and nil comes back when nothing
// matches.
QMenu* MenuTitled(QMenuBar* bar, const QString& title) {
    for (QAction* action : bar->actions())
        if (action->text() == title) return action->menu();
    return nullptr;
}

QAction* ActionTexted(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
        if (action->text() == text) return action;
    return nullptr;
}

TEST_F(Menus, WindowShowsTheBarWithShortcuts) {
    OpenFrontWindow();
    QMenuBar* qtBar = window_->_Widget()->menuBar();
    ASSERT_EQ(qtBar->actions().size(), 2);
    EXPECT_EQ(qtBar->actions()[0]->text(), "&File");
    EXPECT_EQ(qtBar->actions()[1]->text(), "Edit");
    QMenu* file = MenuTitled(qtBar, "&File");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->actions().size(), 5);
    // The "-" item becomes a Qt separator.
    EXPECT_TRUE(file->actions()[2]->isSeparator());

    struct Shortcut {
        QMenu* menu;
        const char* text;
        const char* keys;
    };
    QMenu* edit = MenuTitled(qtBar, "Edit");
    ASSERT_NE(edit, nullptr);
    // "Cmd+" turns into Ctrl in the key sequence, and an item without a shortcut gets an empty
    // sequence.
    const Shortcut shortcuts[] = {
        {file, "Open...", "Ctrl+O"}, {file, "Preferences...", "Ctrl+,"}, {file, "&Quit", "Ctrl+Q"},
        {edit, "Select &All", "Ctrl+A"}, {edit, "Clear", ""},
    };
    for (const auto& s : shortcuts) {
        QAction* action = ActionTexted(s.menu, s.text);
        ASSERT_NE(action, nullptr) << s.text;
        EXPECT_EQ(action->shortcut(), QKeySequence(s.keys)) << s.text;
        // Each action is also added to the window with a window-wide context, so its shortcut
        // works while the menu is closed.
        EXPECT_EQ(action->shortcutContext(), Qt::WindowShortcut) << s.text;
        EXPECT_TRUE(window_->_Widget()->actions().contains(action)) << s.text;
    }
}

TEST_F(Menus, ShortcutsChooseTheirItemsAfterTheBarIsShownAgain) {
    AddAppHandler("FileOpen", &TestApp::OnOpen);
    AddAppHandler("FilePrefs", &TestApp::OnPrefs);
    OpenFrontWindow();
    window_->MenuBar(bar_);  // a second display must not leave duplicate (ambiguous) shortcuts
    // Only one Qt menu bar is left on the window after the second display.
    EXPECT_EQ(window_->_Widget()->findChildren<QMenuBar*>().size(), 1);

    const std::pair<Qt::Key, const char*> keys[] = {{Qt::Key_O, "app:FileOpen"}, {Qt::Key_Comma, "app:FilePrefs"}};
    for (const auto& [key, handler] : keys) {
        gLog.clear();
        // Each shortcut runs both enable events before its handler, just as choosing from the menu
        // does.
        QTest::keyClick(window_->_Widget(), key, Qt::ControlModifier);
        EXPECT_EQ(gLog, (std::vector<std::string>{"app:EnableMenuItems", "window:EnableMenuItems", handler}));
    }
}

TEST_F(Menus, OpeningAMenuShowsItemsNothingServesAsDisabled) {
    AddAppHandler("FileOpen", &TestApp::OnOpen);
    OpenFrontWindow();
    QMenu* file = MenuTitled(window_->_Widget()->menuBar(), "&File");
    ASSERT_NE(file, nullptr);

    gLog.clear();
    // Opening the menu runs the enable events and shows their outcome. Open has a handler and Quit
    // serves itself, while nothing serves Rec (Save) or Preferences in this test.
    file->popup(QPoint(0, 0));
    EXPECT_EQ(gLog, (std::vector<std::string>{"app:EnableMenuItems", "window:EnableMenuItems"}));
    EXPECT_TRUE(ActionTexted(file, "Open...")->isEnabled());
    EXPECT_TRUE(ActionTexted(file, "&Quit")->isEnabled());
    EXPECT_FALSE(ActionTexted(file, "Rec (Save)")->isEnabled());
    EXPECT_FALSE(ActionTexted(file, "Preferences...")->isEnabled());

    // Closing the menu enables its items again, so a shortcut still reaches the model, which
    // decides at the moment of choosing.
    file->hide();
    EXPECT_TRUE(ActionTexted(file, "Rec (Save)")->isEnabled()) << "shortcuts must still reach the model";
}

// Escape in a menu reached with the keys leaves the keyboard with the menu bar (one opened with the
// mouse leaves it with the text area); the Edit menu opened next still acts on the text area that had
// it.
TEST_F(Menus, EditItemsServeTheTextAreaAfterAMenuWasClosedWithEscape) {
    struct Case {
        const char* name;
        const char* text;
        int selectionStart, selectionEnd;
    };
    const Case cases[] = {
        {"empty text", "", 0, 0},
        {"text", "Hello world", 5, 5},
        {"a selection", "Hello world", 0, 5},
    };
    // Both ways of reaching the Edit menu are tried with each of the three cursor states.
    for (const bool withTheKeys : {false, true})
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (withTheKeys ? ", with the keys" : ", with the mouse"));
        OpenFrontWindow();
        // The control sits in the window's content widget, so the window deletes it when it
        // closes.
        auto* edit = new QPlainTextEdit(c.text, window_->_Content());
        edit->resize(200, 60);
        edit->show();
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(c.selectionStart);
        // selectionStart becomes the anchor and selectionEnd the cursor position; equal values
        // give no selection.
        cursor.setPosition(c.selectionEnd, QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);
        edit->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), edit);
        QMenuBar* qtBar = window_->_Widget()->menuBar();
        QMenu* file = MenuTitled(qtBar, "&File");
        QMenu* editMenu = MenuTitled(qtBar, "Edit");

        if (withTheKeys) {
            // Alt gives the bar the keyboard, Down opens File, Escape goes back to the bar, Right
            // moves to Edit, Down opens it.
            for (Qt::Key key : {Qt::Key_Alt, Qt::Key_Down, Qt::Key_Escape, Qt::Key_Right, Qt::Key_Down})
                QTest::keyClick(window_->_Widget()->windowHandle(), key);
            // The Edit menu must be the open popup before its items are checked.
            ASSERT_EQ(QApplication::activePopupWidget(), editMenu);
        } else {
            // The click lands at the centre of the File title in the bar.
            QTest::mouseClick(qtBar, Qt::LeftButton, {}, qtBar->actionGeometry(file->menuAction()).center());
            ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
            QTest::keyClick(file, Qt::Key_Escape);
            ASSERT_FALSE(file->isVisible());
            QTest::mouseClick(qtBar, Qt::LeftButton, {}, qtBar->actionGeometry(editMenu->menuAction()).center());
        }
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editMenu));

        QStringList disabled;
        for (QAction* action : editMenu->actions())
            if (!action->isSeparator() && !action->isEnabled()) disabled << action->text();
        // Every Edit item must be enabled, since they serve the text area that had the keyboard
        // before the menu opened.
        EXPECT_TRUE(disabled.isEmpty()) << "disabled: " << disabled.join(", ").toStdString();
        // Choosing Select All through its mnemonic closes the menu and selects the whole text from
        // position 0, the empty text included.
        QTest::keyClick(editMenu, Qt::Key_A);  // Select &All
        EXPECT_FALSE(editMenu->isVisible());
        EXPECT_EQ(edit->textCursor().selectedText().toStdString(), c.text);
        EXPECT_EQ(edit->textCursor().selectionStart(), 0);
        TearDown();
        window_.reset();
    }
}

// A menu opened with the mouse and closed with Escape leaves the keyboard with the text area: what
// is typed next lands there, and the menu bar does not take it (Space there would open the menu
// again). Keys go through the window, where Qt sends them.
TEST_F(Menus, TypingGoesOnInTheTextAreaAfterAMenuOpenedWithTheMouseWasClosedWithEscape) {
    for (const char* title : {"&File", "Edit"}) {
        SCOPED_TRACE(title);
        OpenFrontWindow();
        auto* edit = new QPlainTextEdit("Typed", window_->_Content());
        edit->resize(200, 60);
        edit->show();
        edit->moveCursor(QTextCursor::End);
        edit->setFocus();
        QMenuBar* qtBar = window_->_Widget()->menuBar();
        QMenu* menu = MenuTitled(qtBar, title);
        QWindow* keyboard = window_->_Widget()->windowHandle();

        QTest::mouseClick(qtBar, Qt::LeftButton, {}, qtBar->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        // Escape sent to the window closes the menu that the mouse opened.
        QTest::keyClick(keyboard, Qt::Key_Escape);
        EXPECT_FALSE(menu->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(edit));
        // The cursor was moved to the end, so the typed characters are appended: "Typed" becomes
        // "Typed and more".
        for (char c : std::string(" and more")) QTest::keyClick(keyboard, c);

        // No menu reopened while the text was typed.
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(edit->toPlainText().toStdString(), "Typed and more");
        TearDown();
        window_.reset();
    }
}

// What a tray icon's menu shows when no window is open: the commands the application serves itself.
TEST_F(Menus, ApplicationCommandsAreTheItemsServedWithoutAWindowChosenAndEnabledAsInTheBar) {
    AddAppHandler("FileOpen", &TestApp::OnOpen);
    AddAppHandler("FilePrefs", &TestApp::OnPrefs);
    QMenu menu;
    // Only items the application serves itself without a window are shown: Open and Preferences
    // through their handlers, and Quit on its own. Rec (Save) and the Edit items are left out, and
    // the separator between Open and Preferences stays.
    _ShowApplicationCommands(&menu, *app_);
    QStringList shown;
    for (QAction* action : menu.actions()) shown << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(shown, (QStringList{"Open...", "-", "Preferences...", "&Quit"}));

    gLog.clear();
    ActionTexted(&menu, "Preferences...")->trigger();
    // With no window, only the application's enable event runs before its handler.
    EXPECT_EQ(gLog, (std::vector<std::string>{"app:EnableMenuItems", "app:FilePrefs"}));

    const MenuItemRef open = bar_->_Lookup("FileOpen");
    open->AutoEnable(false);
    open->Enabled(false);
    // Each popup runs the enable events again, so turning off AutoEnable and later setting
    // enableOpen changes what the next popup shows.
    menu.popup(QPoint(0, 0));
    EXPECT_FALSE(ActionTexted(&menu, "Open...")->isEnabled());
    menu.hide();
    app_->enableOpen = true;
    menu.popup(QPoint(0, 0));
    EXPECT_TRUE(ActionTexted(&menu, "Open...")->isEnabled());
    menu.hide();
}

}  // namespace
