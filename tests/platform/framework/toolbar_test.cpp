// The toolbar: its items in order and by style, its place at the window's top, and its events.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "Framework.h"

namespace {

// Like a program's toolbar: it makes its items in its constructor, before it joins a window.
class ItemsToolbar : public Toolbar {
    FRAMEWORK_CLASS("ItemsToolbar")
public:
    void Constructor() override {
        RectControl::Constructor();
        Add("Push", 0, "Push", QImage(16, 16, QImage::Format_RGB32));
        Add("Drop", 3, "Drop", {});
        Add("Sep", 1, "Sep1", {});
        Add("Space", 6, "Untitled", {});
        Add("Last", 0, "Last", {});
    }

private:
    void Add(const char* name, std::int32_t style, const char* caption, QImage icon) {
        auto button = RuntimeNewObject<ToolButton>();
        button->Name(name);
        button->Style(style);
        button->Caption(caption);
        if (!icon.isNull()) button->Icon(std::make_shared<Picture>(icon));
        Append(button);
    }
};

class ToolbarWindow : public Window {
    FRAMEWORK_CLASS("ToolbarWindow.ToolbarWindow")
public:
    std::vector<std::string> seen;

    void Layout() override { _SetProperties(*this, PropertyList().Integer("Width", 400).Integer("Height", 100)); }

    void CreateControls() override {
        auto toolbar = __New<ItemsToolbar>();
        toolbar->Constructor();
        _AddControl("tb", toolbar);
        _SetProperties(*_ControlByName("tb"), PropertyList().Integer("Left", 9).Integer("Top", -98)
                                                  .Integer("Width", 520).Integer("Height", 59));
        auto self = std::static_pointer_cast<ToolbarWindow>(shared_from_this());
        RuntimeAddEventHandler(Tb(), "Action",
                               RuntimeCreateDelegate(&ToolbarWindow::tb_Action, self, "( ItemsToolbar, ToolItem )"));
        RuntimeAddEventHandler(Tb(), "DropDownMenuAction",
                               RuntimeCreateDelegate(&ToolbarWindow::tb_DropDownMenuAction, self,
                                                     "( ItemsToolbar, ToolItem, MenuItem )"));
        RuntimeAddEventHandler(Tb(), "Open", RuntimeCreateDelegate(&ToolbarWindow::tb_Open, self, "( ItemsToolbar )"));
    }

    std::shared_ptr<ItemsToolbar> Tb() { return RuntimeCheckCast<ItemsToolbar>(_ControlByName("tb")); }
    QToolBar* Bar() { return static_cast<QToolBar*>(Tb()->_Widget()); }

    void tb_Open(std::shared_ptr<ItemsToolbar> toolbar) {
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
        seen.push_back("Action " + item->Name() + (toolbar == Tb() ? "" : " from elsewhere"));
    }
    void tb_DropDownMenuAction(std::shared_ptr<ItemsToolbar>, ToolItemRef item, MenuItemRef entry) {
        seen.push_back("Menu " + item->Name() + " " + entry->Text() + " " + VariantToString(entry->Tag()));
    }
};

class ToolbarTest : public ::testing::Test {
protected:
    void SetUp() override {
        _RegisterFrameworkClasses();
        RuntimeRegisterClass({ItemsToolbar::kClassName, "Toolbar", {}, {}});
        RuntimeRegisterClass({ToolbarWindow::kClassName, "Window", {}, {}});
        window = RuntimeNewObject<ToolbarWindow>();
        window->Constructor();
        window->Show();
    }
    void TearDown() override {
        window = nullptr;
        _ReleaseWindows();
    }

    QToolButton* ButtonAt(int index) {
        return qobject_cast<QToolButton*>(window->Bar()->widgetForAction(window->Bar()->actions().at(index)));
    }

    std::shared_ptr<ToolbarWindow> window;
};

TEST_F(ToolbarTest, ShowsItsItemsInOrderByStyleAtTheTopOfTheWindow) {
    QToolBar* bar = window->Bar();
    auto actions = bar->actions();
    ASSERT_EQ(actions.size(), 5);
    EXPECT_EQ(window->Tb()->Count(), 5);
    EXPECT_EQ(window->Tb()->Item(4)->Name(), "Last");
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
    EXPECT_LE(bar->geometry().bottom(), window->_Content()->geometry().top());
    EXPECT_EQ(window->_Content()->size(), QSize(400, 100));  // the toolbar does not eat the content area
}

TEST_F(ToolbarTest, RaisesOpenOnceAndActionForAClickedItem) {
    QTest::mouseClick(ButtonAt(0), Qt::LeftButton);
    QTest::mouseClick(ButtonAt(4), Qt::LeftButton);
    EXPECT_EQ(window->seen, (std::vector<std::string>{"Open 5", "Action Push", "Action Last"}));
}

TEST_F(ToolbarTest, AChoiceInADropDownMenuRaisesDropDownMenuAction) {
    QMenu* menu = ButtonAt(1)->menu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), "A");
    menu->actions()[1]->trigger();
    EXPECT_EQ(window->seen.back(), "Menu Drop B tag B");
}

TEST_F(ToolbarTest, ItemChangesShowOnTheirButtons) {
    auto item = window->Tb()->Item(0);
    item->Enabled(false);
    item->Caption("Renamed");
    item->HelpTag("Help");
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
    EXPECT_THROW(RuntimeAddEventHandler(tb, "Action", RuntimeCreateDelegate(&Target::Two, target, "( Toolbar, MenuItem )")),
                 InvalidArgumentException);
    EXPECT_THROW(RuntimeAddEventHandler(tb, "Action", RuntimeCreateDelegate(&Target::One, target, "( Toolbar )")),
                 InvalidArgumentException);
    EXPECT_THROW(RuntimeAddEventHandler(tb, "Open", RuntimeCreateDelegate(&Target::Label, target, "( Label )")),
                 InvalidArgumentException);
    EXPECT_THROW(RuntimeAddEventHandler(tb, "Click", RuntimeCreateDelegate(&Target::One, target, "( Toolbar )")),
                 InvalidArgumentException);
    EXPECT_NO_THROW(RuntimeAddEventHandler(tb, "Open", RuntimeCreateDelegate(&Target::One, target, "( Toolbar )")));
}

}  // namespace
