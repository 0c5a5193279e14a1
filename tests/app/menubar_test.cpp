// The program's menu bar: one shared instance with the File and Edit menus in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MenuBar1.h"

namespace {

// The runtime class name is part of the row, so a special item such as QuitMenuItem is told apart
// from a plain MenuItem with the same text.
struct Row {
    std::string name;
    std::string text;
    std::string shortcut;
    std::string kind;
};

// Only the menu's children are listed, not the menu itself.
std::vector<Row> Rows(const MenuItemRef& menu) {
    std::vector<Row> rows;
    for (int i = 0; i < menu->Count(); ++i) {
        auto item = menu->Item(i);
        rows.push_back({item->Name(), item->Text(), item->KeyboardShortcut(), item->_ClassName()});
    }
    return rows;
}

// Field-by-field equality lets EXPECT_EQ compare whole vectors of rows.
bool operator==(const Row& a, const Row& b) {
    return a.name == b.name && a.text == b.text && a.shortcut == b.shortcut && a.kind == b.kind;
}

// This makes gtest print a failing row as name, text, shortcut and kind instead of raw bytes.
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name << " \"" << row.text << "\" \"" << row.shortcut << "\" " << row.kind;
}

}  // namespace

// Repeated calls must give the same bar object.
TEST(MenuBar1, IsBuiltOnceAndSharedByEveryCaller) {
    auto first = MenuBar1();
    ASSERT_TRUE(first);
    EXPECT_EQ(first, MenuBar1());
    EXPECT_EQ(first->Count(), 2);
}

TEST(MenuBar1, HoldsTheFileAndEditMenusInOrder) {
    auto bar = MenuBar1();
    ASSERT_EQ(bar->Count(), 2);
    auto file = bar->Item(0);
    auto edit = bar->Item(1);
    EXPECT_EQ(file->Name(), "FileMenu");
    EXPECT_EQ(file->Text(), "File");
    EXPECT_EQ(edit->Name(), "EditMenu");
    EXPECT_EQ(edit->Text(), "Edit");

    // Separators are plain entries with the text "-" and no shortcut.
    const std::vector<Row> fileRows = {
        {"File開く", "Open...", "Cmd+O", "MenuItem"},
        {"File閉じる", "Close...", "Cmd+W", "MenuItem"},
        {"UntitledSeparator1", "-", "", "MenuItem"},
        {"kFilekRecAndSave", "Rec (Save)", "Cmd+R", "MenuItem"},
        {"UntitledSeparator0", "-", "", "MenuItem"},
        {"kFileQuoravellianについて", "About Quoravellian...", "", "AppleMenuItem"},
        {"File環境設定", "Preferences...", "Cmd+,", "PrefsMenuItem"},
        {"UntitledSeparator", "-", "", "MenuItem"},
        {"FileQuit", "&Quit", "Cmd+Q", "QuitMenuItem"},
    };
    const std::vector<Row> editRows = {
        {"EditUndo", "Undo", "Cmd+Z", "MenuItem"},
        {"UntitledMenu1", "-", "", "MenuItem"},
        {"EditCut", "Cut", "Cmd+X", "MenuItem"},
        {"EditCopy", "Copy", "Cmd+C", "MenuItem"},
        {"EditPaste", "Paste", "Cmd+V", "MenuItem"},
        {"EditClear", "Clear", "", "MenuItem"},
        {"UntitledMenu0", "-", "", "MenuItem"},
        {"EditSelectAll", "Select &All", "Cmd+A", "MenuItem"},
    };
    EXPECT_EQ(Rows(file), fileRows);
    EXPECT_EQ(Rows(edit), editRows);
}

// Every menu and entry must be auto-enabled, and _Lookup by its name must lead back to that same
// object.
TEST(MenuBar1, EveryEntryIsAutoEnabledAndFoundByName) {
    auto bar = MenuBar1();
    for (int m = 0; m < bar->Count(); ++m) {
        auto menu = bar->Item(m);
        EXPECT_TRUE(menu->AutoEnable()) << menu->Name();
        EXPECT_EQ(bar->_Lookup(menu->Name()), menu);
        for (int i = 0; i < menu->Count(); ++i) {
            auto item = menu->Item(i);
            EXPECT_TRUE(item->AutoEnable()) << item->Name();
            EXPECT_EQ(bar->_Lookup(item->Name()), item) << item->Name();
        }
    }
}

TEST(MenuBar1, TheInstanceIsReleasedAtShutDownAndBuiltAfresh) {
    auto first = MenuBar1();
    // This clears the shared instance, so the next MenuBar1() call builds a new bar with the same
    // two menus.
    MenuBar1::_implicitInstance__Exit();
    EXPECT_FALSE(MenuBar1::_implicitInstance);
    auto second = MenuBar1();
    EXPECT_NE(first, second);
    EXPECT_EQ(second->Count(), 2);
}
