// Menus: the menu model (MenuItem and its kinds, MenuBar) and its display as the menu bar of the
// windows that have it. One model can be shown by any number of windows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Runtime.h"

class MenuItem;
using MenuItemRef = std::shared_ptr<MenuItem>;

class MenuItem : public Object {
    FRAMEWORK_CLASS("MenuItem")
public:
    // No-argument constructor: an item without text.
    virtual void Constructor() {}
    // An item with a text and a tag.
    void Constructor(std::string text, Variant tag);

    const std::string& Name() const { return name_; }
    void Name(std::string name) { name_ = std::move(name); }
    // In a menu bar, "-" shows a separator line and "&" marks the following letter as the
    // mnemonic; a toolbar button's drop-down menu shows its entries' texts as written.
    const std::string& Text() const { return text_; }
    void Text(std::string text) { text_ = std::move(text); }
    // "Cmd+O" binds Ctrl+O; the empty text binds nothing.
    const std::string& KeyboardShortcut() const { return shortcut_; }
    void KeyboardShortcut(std::string shortcut) { shortcut_ = std::move(shortcut); }
    bool AutoEnable() const { return autoEnable_; }
    void AutoEnable(bool autoEnable) { autoEnable_ = autoEnable; }
    const Variant& Tag() const { return tag_; }
    void Tag(Variant tag) { tag_ = std::move(tag); }

    bool Enabled() const { return enabled_; }
    void Enabled(bool enabled) { enabled_ = enabled; }
    // Enables the item (called from EnableMenuItems handlers).
    void Enable() { enabled_ = true; }

    // The item becomes the last child.
    void Append(MenuItemRef item);
    // Defers making the children: `fill` runs once, when they are first asked for (Count, Item,
    // Child, _Lookup; a menu that shows them asks as it opens), and appends them. For long menus
    // whose entries cost time to find.
    void _FillWhenNeeded(std::function<void(MenuItem&)> fill) { fill_ = std::move(fill); }
    std::int32_t Count() const {
        FillIfDeferred();
        return static_cast<std::int32_t>(children_.size());
    }
    // The child at the index, or nil.
    MenuItemRef Item(std::int32_t index) const;
    // The direct child of that name, or nil.
    MenuItemRef Child(std::string_view name) const;
    // The item of that name anywhere below this one (depth first, in order), or nil.
    MenuItemRef _Lookup(std::string_view name) const;

    // The item's own action, run when it is chosen and no handler is registered under its name;
    // false when it has none.
    virtual bool _OwnAction() { return false; }

private:
    void FillIfDeferred() const;

    std::string name_;
    std::string text_;
    std::string shortcut_;
    bool autoEnable_ = false;
    bool enabled_ = true;
    Variant tag_;
    std::vector<MenuItemRef> children_;
    mutable std::function<void(MenuItem&)> fill_;
};

// The About item's kind.
class AppleMenuItem : public MenuItem {
    FRAMEWORK_CLASS("AppleMenuItem")
};

// The Preferences item's kind. Its own action does nothing; the registered handler serves it.
class PrefsMenuItem : public MenuItem {
    FRAMEWORK_CLASS("PrefsMenuItem")
};

// The Quit item's kind: its own action ends the application.
class QuitMenuItem : public MenuItem {
    FRAMEWORK_CLASS("QuitMenuItem")
public:
    bool _OwnAction() override;
};

// A menu bar: its children are the menus, their children the items.
class MenuBar : public MenuItem {
    FRAMEWORK_CLASS("MenuBar")
};
using MenuBarRef = std::shared_ptr<MenuBar>;

// Chooses the item of that name as the user would (menu or shortcut): raises EnableMenuItems on
// the application and the front window, then, when the item is enabled, runs the front window's
// handler registered under the name, else the application's, else the item's own action, else the
// standard editing command of the Edit items on the focused text control. True when served.
bool _ChooseMenuItem(std::string_view itemName);

class QMainWindow;
// Shows the bar as the Qt window's menu bar, built from the model (nil removes it). Called by
// Window when its MenuBar is set.
void _ShowMenuBar(QMainWindow* window, const std::shared_ptr<MenuBar>& bar);

class Application;
class QMenu;
// Shows, in the Qt menu, the commands of the application's menu bar that need no window: the
// items that have an application menu handler or an action of their own (Quit), in menu order.
// They are chosen and enabled as in the menu bar. For desktops that show no menu bar without a
// window.
void _ShowApplicationCommands(QMenu* menu, const Application& application);
