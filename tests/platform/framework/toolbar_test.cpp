// The toolbar: its items in order and by style, its place at the window's top, its events, its
// tooltips and drop-down menus, and that it stays.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include "Framework.h"

namespace {

// Like a program's toolbar: it makes its items in its constructor, before it joins a window.
class ItemsToolbar : public Toolbar {
    FRAMEWORK_CLASS("ItemsToolbar")
public:
    // Items are appended in order; the styles used are 0, 3, 1 and 6, which the first toolbar test
    // expects to become a push button, a drop-down button, a separator and a flexible space.
    void Constructor() override {
        RectControl::Constructor();
        Add("Push", 0, "Push", QImage(16, 16, QImage::Format_RGB32));
        Add("Drop", 3, "Drop", {});
        Add("Sep", 1, "Sep1", {});
        Add("Space", 6, "Untitled", {});
        Add("Last", 0, "Last", {});
    }

private:
    // A null image leaves the item without an icon; only the first item gets one, so the tests can
    // tell the two cases apart.
    void Add(const char* name, std::int32_t style, const char* caption, QImage icon) {
        auto button = RuntimeNewObject<ToolButton>();
        button->Name(name);
        button->Style(style);
        button->Caption(caption);
        if (!icon.isNull()) button->Icon(std::make_shared<Picture>(icon));
        Append(button);
    }
};

// Every toolbar handler records a line in seen, and the tests compare those lines in order.
class ToolbarWindow : public Window {
    FRAMEWORK_CLASS("ToolbarWindow.ToolbarWindow")
public:
    std::vector<std::string> seen;

    // The content area is set to 400 by 100, which a later test expects to stay that size with the
    // toolbar in place.
    void Layout() override { _SetProperties(*this, PropertyList().Integer("Width", 400).Integer("Height", 100)); }

    void CreateControls() override {
        auto toolbar = __New<ItemsToolbar>();
        toolbar->Constructor();
        // The toolbar is constructed and its items made before it joins the window.
        _AddControl("tb", toolbar);
        // The tests expect the bar at the top of the window and the content still 400 by 100, so
        // the bar's place does not follow these coordinates.
        _SetProperties(*_ControlByName("tb"), PropertyList().Integer("Left", 9).Integer("Top", -98)
                                                  .Integer("Width", 520).Integer("Height", 59));
        // The delegates hold this shared pointer, and each type string must fit its event; a later
        // test shows that signatures that do not fit are refused.
        auto self = std::static_pointer_cast<ToolbarWindow>(shared_from_this());
        RuntimeAddEventHandler(Tb(), "Action",
                               RuntimeCreateDelegate(&ToolbarWindow::tb_Action, self, "( ItemsToolbar, ToolItem )"));
        RuntimeAddEventHandler(Tb(), "DropDownMenuAction",
                               RuntimeCreateDelegate(&ToolbarWindow::tb_DropDownMenuAction, self,
                                                     "( ItemsToolbar, ToolItem, MenuItem )"));
        RuntimeAddEventHandler(Tb(), "Open", RuntimeCreateDelegate(&ToolbarWindow::tb_Open, self, "( ItemsToolbar )"));
    }

    std::shared_ptr<ItemsToolbar> Tb() { return RuntimeCheckCast<ItemsToolbar>(_ControlByName("tb")); }
    // The underlying Qt toolbar, whose actions include the separator and the space as well as the
    // buttons.
    QToolBar* Bar() { return static_cast<QToolBar*>(Tb()->_Widget()); }

    void tb_Open(std::shared_ptr<ItemsToolbar> toolbar) {
        // Records how many items the toolbar holds when Open is raised, then gives item 1 a menu
        // with entries A and B tagged "tag A" and "tag B".
        seen.push_back("Open " + std::to_string(toolbar->Count()));
        auto menu = RuntimeNewObject<MenuItem>();
        for (const char* text : {"A", "B"}) {
            auto entry = RuntimeNewObject<MenuItem>();
            entry->Constructor(text, StringToVariant(std::string("tag ") + text));
            menu->Append(entry);
        }
        RuntimeCheckCast<ToolButton>(toolbar->Item(1))->DropDownMenu(menu);
    }
    void tb_Action(std::shared_ptr<ItemsToolbar> toolbar, ToolItemRef item) {
        // A sender that is not this window's toolbar is marked, so a stray sender would show in
        // seen.
        seen.push_back("Action " + item->Name() + (toolbar == Tb() ? "" : " from elsewhere"));
    }
    void tb_DropDownMenuAction(std::shared_ptr<ItemsToolbar>, ToolItemRef item, MenuItemRef entry) {
        seen.push_back("Menu " + item->Name() + " " + entry->Text() + " " + VariantToString(entry->Tag()));
    }
};

class ToolbarTest : public ::testing::Test {
protected:
    // Classes are registered in each SetUp, and the window is constructed and shown before every
    // test.
    void SetUp() override {
        _RegisterFrameworkClasses();
        RuntimeRegisterClass({ItemsToolbar::kClassName, "Toolbar", {}, {}});
        RuntimeRegisterClass({ToolbarWindow::kClassName, "Window", {}, {}});
        window = RuntimeNewObject<ToolbarWindow>();
        window->Constructor();
        window->Show();
    }
    void TearDown() override {
        // The test's reference is dropped before the framework releases its windows.
        window = nullptr;
        _ReleaseWindows();
    }

    QToolButton* ButtonAt(int index) {
        // The index counts QToolBar actions, so for the separator at 2 and the space at 3
        // qobject_cast gives null.
        return qobject_cast<QToolButton*>(window->Bar()->widgetForAction(window->Bar()->actions().at(index)));
    }
    // The button's menu, opened and closed again as a click would: it is filled as it first opens.
    QMenu* OpenedMenu(int index) {
        QMenu* menu = ButtonAt(index)->menu();
        if (!menu) return nullptr;
        // The menu pops up at the button's top-left corner and is hidden again at once, so no
        // popup stays open.
        menu->popup(ButtonAt(index)->mapToGlobal(QPoint()));
        menu->hide();
        return menu;
    }

    std::shared_ptr<ToolbarWindow> window;
};

TEST_F(ToolbarTest, ShowsItsItemsInOrderByStyleAtTheTopOfTheWindow) {
    QToolBar* bar = window->Bar();
    auto actions = bar->actions();
    ASSERT_EQ(actions.size(), 5);
    EXPECT_EQ(window->Tb()->Count(), 5);
    EXPECT_EQ(window->Tb()->Item(4)->Name(), "Last");
    // An index past the last item gives null rather than failing.
    EXPECT_EQ(window->Tb()->Item(5), nullptr);

    EXPECT_EQ(ButtonAt(0)->text(), "Push");
    EXPECT_FALSE(ButtonAt(0)->icon().isNull());
    EXPECT_EQ(ButtonAt(0)->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_EQ(ButtonAt(1)->popupMode(), QToolButton::InstantPopup);
    EXPECT_TRUE(actions[2]->isSeparator());
    QWidget* space = bar->widgetForAction(actions[3]);
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(ButtonAt(4)->text(), "Last");
    EXPECT_TRUE(ButtonAt(4)->icon().isNull());
    EXPECT_GT(ButtonAt(4)->x(), bar->width() / 2);  // pushed to the far edge by the space

    auto mainWindow = window->_Widget();
    EXPECT_EQ(mainWindow->toolBarArea(bar), Qt::TopToolBarArea);
    EXPECT_FALSE(bar->isMovable());
    // The bar ends above the content area rather than lying over it.
    EXPECT_LE(bar->geometry().bottom(), window->_Content()->geometry().top());
    EXPECT_EQ(window->_Content()->size(), QSize(400, 100));  // the toolbar does not eat the content area
}

TEST_F(ToolbarTest, RaisesOpenOnceAndActionForAClickedItem) {
    QTest::mouseClick(ButtonAt(0), Qt::LeftButton);
    QTest::mouseClick(ButtonAt(4), Qt::LeftButton);
    // Open was raised once, when the window was first shown with all five items in place; the two
    // clicks raise only Action.
    EXPECT_EQ(window->seen, (std::vector<std::string>{"Open 5", "Action Push", "Action Last"}));
}

TEST_F(ToolbarTest, AChoiceInADropDownMenuRaisesDropDownMenuAction) {
    QMenu* menu = OpenedMenu(1);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), "A");
    menu->actions()[1]->trigger();
    // The entry's text and tag come from the menu that tb_Open put on item 1.
    EXPECT_EQ(window->seen.back(), "Menu Drop B tag B");
}

TEST_F(ToolbarTest, DropDownEntriesShowTheirTextsAsWritten) {
    auto menu = RuntimeNewObject<MenuItem>();
    // "&" would otherwise mark a mnemonic and "-" a separator, so these texts check that entries
    // are shown as written.
    for (const char* text : {"Rock & Roll", "-", "&B"}) {
        auto entry = RuntimeNewObject<MenuItem>();
        entry->Constructor(text, StringToVariant(text));
        menu->Append(entry);
    }
    RuntimeCheckCast<ToolButton>(window->Tb()->Item(1))->DropDownMenu(menu);
    QMenu* shown = OpenedMenu(1);
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->actions().size(), 3);
    for (int i = 0; i < 3; ++i) {
        QAction* action = shown->actions()[i];
        const std::string written = menu->Item(i)->Text();
        EXPECT_FALSE(action->isSeparator()) << written;
        EXPECT_EQ(action->iconText().toStdString(), written);
        // No character of the shown text is taken as a mnemonic.
        EXPECT_TRUE(QKeySequence::mnemonic(action->text()).isEmpty()) << written;
        action->trigger();
        // Each entry's tag equals its text, so the recorded line repeats the text.
        EXPECT_EQ(window->seen.back(), "Menu Drop " + written + " " + written);
    }
}

TEST_F(ToolbarTest, ADropDownMenuIsMadeWhenItFirstOpens) {
    auto menu = RuntimeNewObject<MenuItem>();
    int fills = 0;
    // The fill callback counts its calls, so the test can tell when, and how often, the menu is
    // made.
    menu->_FillWhenNeeded([&fills](MenuItem& root) {
        ++fills;
        auto entry = RuntimeNewObject<MenuItem>();
        entry->Constructor("Late", StringToVariant("late"));
        root.Append(entry);
    });
    RuntimeCheckCast<ToolButton>(window->Tb()->Item(1))->DropDownMenu(menu);
    // Assigning the menu does not fill it; only opening it does.
    EXPECT_EQ(fills, 0);
    ASSERT_EQ(OpenedMenu(1)->actions().size(), 1);
    ASSERT_EQ(OpenedMenu(1)->actions().size(), 1) << "opened again, it holds the same entries";
    // Two openings led to one fill, so the menu is made once and then kept.
    EXPECT_EQ(fills, 1);
    OpenedMenu(1)->actions()[0]->trigger();
    EXPECT_EQ(window->seen.back(), "Menu Drop Late late");
}

TEST_F(ToolbarTest, AButtonShowsItsHelpTextAsTooltipAndNothingWithoutOne) {
    QToolButton* button = ButtonAt(0);
    // The tooltip is hidden first, so one left from an earlier hover cannot be mistaken for this
    // one; no visible tooltip gives an empty string.
    const auto hover = [button] {
        QToolTip::hideText();
        QHelpEvent event(QEvent::ToolTip, QPoint(4, 4), button->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(button, &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(hover(), "") << "the caption is no help text";
    window->Tb()->Item(0)->HelpTag("Opens the settings");
    EXPECT_EQ(hover(), "Opens the settings");
    QToolTip::hideText();
}

// Qt's right-click menu on a main window's bars lists its toolbars to hide them.
TEST_F(ToolbarTest, ARightClickOnTheWindowsBarsOffersNoWayToHideTheToolbar) {
    auto bar = RuntimeNewObject<MenuBar>();
    auto file = RuntimeNewObject<MenuItem>();
    file->Text("File");
    bar->Append(file);
    window->MenuBar(bar);
    // Each bar gets one right click; any popup is closed before the next, so one failure does not
    // spill into the other check.
    for (QWidget* clicked : {static_cast<QWidget*>(window->Bar()), static_cast<QWidget*>(window->_Widget()->menuBar())}) {
        const QPoint point(clicked->width() - 2, clicked->height() / 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, clicked->mapToGlobal(point));
        QApplication::sendEvent(clicked, &event);
        QWidget* popup = QApplication::activePopupWidget();
        EXPECT_EQ(popup, nullptr) << clicked->metaObject()->className();
        if (popup) popup->close();
    }
    EXPECT_TRUE(window->Bar()->isVisible());
}

TEST_F(ToolbarTest, ItemChangesShowOnTheirButtons) {
    auto item = window->Tb()->Item(0);
    item->Enabled(false);
    item->Caption("Renamed");
    item->HelpTag("Help");
    // Each change on the item shows on its button at once, with no event processing in between.
    EXPECT_FALSE(ButtonAt(0)->isEnabled());
    EXPECT_EQ(ButtonAt(0)->text(), "Renamed");
    EXPECT_EQ(ButtonAt(0)->toolTip(), "Help");
}

TEST_F(ToolbarTest, HandlersThatDoNotFitTheEventAreRefused) {
    struct Target : Object {
        void Two(std::shared_ptr<Toolbar>, MenuItemRef) {}
        void One(std::shared_ptr<Toolbar>) {}
        void Label(std::shared_ptr<::Label>) {}
    };
    auto target = std::make_shared<Target>();
    auto tb = window->Tb();
    // Action takes a toolbar and a tool item, so a menu item as second parameter is refused.
    EXPECT_THROW(RuntimeAddEventHandler(tb, "Action", RuntimeCreateDelegate(&Target::Two, target, "( Toolbar, MenuItem )")),
                 InvalidArgumentException);
    // A handler with too few parameters for Action is refused.
    EXPECT_THROW(RuntimeAddEventHandler(tb, "Action", RuntimeCreateDelegate(&Target::One, target, "( Toolbar )")),
                 InvalidArgumentException);
    // The first parameter must be the toolbar, not a Label.
    EXPECT_THROW(RuntimeAddEventHandler(tb, "Open", RuntimeCreateDelegate(&Target::Label, target, "( Label )")),
                 InvalidArgumentException);
    // Click is no event of a toolbar, so adding a handler for it throws.
    EXPECT_THROW(RuntimeAddEventHandler(tb, "Click", RuntimeCreateDelegate(&Target::One, target, "( Toolbar )")),
                 InvalidArgumentException);
    // A handler typed with the base Toolbar fits an ItemsToolbar sender.
    EXPECT_NO_THROW(RuntimeAddEventHandler(tb, "Open", RuntimeCreateDelegate(&Target::One, target, "( Toolbar )")));
}

}  // namespace
