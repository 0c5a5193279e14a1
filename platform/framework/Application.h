// The application object: one per program, registered with the runtime; its events Open and
// EnableMenuItems, and the menu handlers registered by item name.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "FolderItem.h"
#include "Runtime.h"

class MenuBar;

class Application : public Object {
    FRAMEWORK_CLASS("Application")
public:
    // The application's menu bar, whose items the application's menu handlers serve. A window
    // shows a menu bar only when it is given one; dialogs show none.
    std::shared_ptr<::MenuBar> MenuBar() const { return menuBar_; }
    void MenuBar(std::shared_ptr<::MenuBar> bar) { menuBar_ = std::move(bar); }

    // Registers a handler ("(  ) as Boolean") run when the menu item of that name is chosen and
    // no front window handles it. A second registration under one name replaces the first.
    void _AddMenuHandler(std::string itemName, DelegateRef handler);
    // The handler registered under the item's name, or nil.
    DelegateRef _MenuHandler(std::string_view itemName) const;

    // The running executable; known before any application object is registered. Nil before
    // the framework has started.
    static FolderItemRef ExecutableFile();

    // Events, raised by the framework. Open: once, after start-up and before any user input.
    // EnableMenuItems: before a menu opens and before a menu shortcut is dispatched.
    virtual void Event_Open() {}
    virtual void Event_EnableMenuItems() {}

private:
    std::shared_ptr<::MenuBar> menuBar_;
    std::map<std::string, DelegateRef, std::less<>> menuHandlers_;
};
