/*
 * Builds the File and Edit menus entry by entry through AddEntry, giving each entry a name that
 * handlers and look-ups use to find it. MenuBar1() builds one shared instance on first use;
 * _NewAppInstance hands it to the App, and _finalize drops it.
 */
#include "MenuBar1.h"

#include "Localize.h"

std::shared_ptr<class MenuBar1> MenuBar1::_implicitInstance;

namespace {
// One menu or item: created, named, auto-enabled, given its text and (unless it is a separator)
// its shortcut, then appended: a menu to the bar, an item to its menu as found on the bar now.
template <class Kind>
void AddEntry(MenuBar& bar, const char* menuName, const char* name, std::string text,
              const char* shortcut) {
    auto entry = RuntimeNewObject<Kind>();
    entry->Constructor();
    entry->Name(name);
    entry->AutoEnable(true);
    entry->Text(std::move(text));
    // Only nullptr skips the shortcut: entries given "" still get KeyboardShortcut("") called on
    // them.
    if (shortcut) entry->KeyboardShortcut(shortcut);
    if (menuName == nullptr) {
        bar.Append(entry);
    } else {
        // The menu is found by its Name on the bar, so it must be appended before its items, as
        // Untitled0 and Untitled1 each do with their first call.
        Need(bar.Child(menuName)).Append(entry);
    }
}

constexpr const char* kSeparator = nullptr;  // separators get no shortcut at all
}  // namespace

void MenuBar1::Constructor() {
    Untitled0();
    Untitled1();
}

void MenuBar1::Untitled0() {
    const char* file = "FileMenu";
    AddEntry<MenuItem>(*this, nullptr, file, Localize::kFile(""), "");
    AddEntry<MenuItem>(*this, file, "File開く", Localize::kOpenM(""), "Cmd+O");
    AddEntry<MenuItem>(*this, file, "File閉じる", Localize::kCloseM(""), "Cmd+W");
    // A separator is an ordinary MenuItem whose text is "-".
    AddEntry<MenuItem>(*this, file, "UntitledSeparator1", "-", kSeparator);
    AddEntry<MenuItem>(*this, file, "kFilekRecAndSave", Localize::kRecAndSave(""), "Cmd+R");
    AddEntry<MenuItem>(*this, file, "UntitledSeparator0", "-", kSeparator);
    // This item's name, File環境設定 and File開く are the keys that App binds its menu handlers to.
    AddEntry<AppleMenuItem>(*this, file, "kFileQuoravellianについて", Localize::kAboutQuoravellianM(""), "");
    AddEntry<PrefsMenuItem>(*this, file, "File環境設定", Localize::kPreferencesM(""), "Cmd+,");
    AddEntry<MenuItem>(*this, file, "UntitledSeparator", "-", kSeparator);
    AddEntry<QuitMenuItem>(*this, file, "FileQuit", "&Quit", "Cmd+Q");
}

void MenuBar1::Untitled1() {
    const char* edit = "EditMenu";
    AddEntry<MenuItem>(*this, nullptr, edit, Localize::kEdit(""), "");
    AddEntry<MenuItem>(*this, edit, "EditUndo", Localize::kUndo(""), "Cmd+Z");
    AddEntry<MenuItem>(*this, edit, "UntitledMenu1", "-", kSeparator);
    AddEntry<MenuItem>(*this, edit, "EditCut", Localize::kCut(""), "Cmd+X");
    AddEntry<MenuItem>(*this, edit, "EditCopy", Localize::kCopy(""), "Cmd+C");
    AddEntry<MenuItem>(*this, edit, "EditPaste", Localize::kPaste(""), "Cmd+V");
    AddEntry<MenuItem>(*this, edit, "EditClear", Localize::kClear(""), "");
    AddEntry<MenuItem>(*this, edit, "UntitledMenu0", "-", kSeparator);
    AddEntry<MenuItem>(*this, edit, "EditSelectAll", "Select &All", "Cmd+A");
}

void MenuBar1::_implicitInstance__Exit() { _implicitInstance = nullptr; }

// After _implicitInstance__Exit clears the instance, the next call builds and constructs a fresh
// one.
std::shared_ptr<class MenuBar1> MenuBar1() {
    if (!MenuBar1::_implicitInstance) {
        auto bar = RuntimeNewObject<class MenuBar1>();
        bar->Constructor();
        MenuBar1::_implicitInstance = bar;
    }
    return MenuBar1::_implicitInstance;
}

// The class name matches the FRAMEWORK_CLASS name that MenuBar1 declares.
void _RegisterMenuBar1() {
    RuntimeRegisterClass({"MenuBar1.MenuBar1", "MenuBar",
                          {_PublicMethod("Untitled0"),
                           _PublicMethod("Untitled1"),
                           _PublicMethod("Constructor")},
                          {{"__Scope", "Public"}}});
}
