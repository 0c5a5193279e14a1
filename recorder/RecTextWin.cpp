/*
 * Defines a window holding a multiline text area and a Toolbar1, with MenuBar1 as its menu bar.
 * Layout sets the menu bar and the window's properties; CreateControls builds the two controls,
 * applies their property lists and attaches the toolbar's event delegates. Controls and menu items
 * are not stored: each accessor finds them by name on every call. AddMenuHandlers binds two menu
 * items to their _Action methods, and _RegisterRecTextWin describes the methods and their
 * signatures to the runtime.
 */
#include "RecTextWin.h"

#include "MenuBar1.h"
#include "Toolbar1.h"

namespace {
// The signature of both menu handlers, used both when their delegates are created in
// AddMenuHandlers and in the registration, so the two cannot drift apart.
constexpr const char* kMenuHandlerSignature = "(  ) as Boolean";

PropertyList WindowProperties() {
    PropertyList list;
    // Placement, size limits and flags for the window: 340 by 100, resizable down to 64 by 64,
    // with a title and close and minimize buttons but no maximize button.
    list.Integer("Placement", 0)
        .Integer("Width", 340)
        .Integer("Height", 100)
        .Integer("MinWidth", 64)
        .Integer("MinHeight", 64)
        .Integer("MaxWidth", 32000)
        .Integer("MaxHeight", 32000)
        .Integer("Frame", 0)
        .Boolean("Composite", false)
        .Boolean("HasBackColor", false)
        .Colour("BackColor", {0xFF, 0xFF, 0xFF})
        .String("Title", "Quoravellian")
        .Boolean("Visible", true)
        .Boolean("FullScreen", false)
        .Boolean("MenuBarVisible", true)
        .Boolean("CloseButton", true)
        .Boolean("Resizeable", true)
        .Boolean("LiveResize", true)
        .Boolean("MaximizeButton", false)
        .Boolean("MinimizeButton", true)
        .Integer("MacProcID", 0);
    return list;
}

PropertyList EditField1Properties() {
    PropertyList list;
    // EditField1 sits at the top left at 340 by 80: as wide as the 340 window, it leaves 20 of the
    // window's 100 height below it. It starts with a sample sentence and has a vertical scrollbar
    // only.
    list.String("Name", "EditField1")
        .Integer("Index", INT32_MIN)
        .Integer("Left", 0)
        .Integer("Top", 0)
        .Integer("Width", 340)
        .Integer("Height", 80)
        .Boolean("LockLeft", true)
        .Boolean("LockTop", true)
        .Boolean("LockRight", true)
        .Boolean("LockBottom", true)
        .Integer("TabPanelIndex", 0)
        .Integer("TabIndex", 0)
        .Boolean("TabStop", true)
        .Boolean("Border", true)
        .Boolean("Multiline", true)
        .Boolean("ScrollbarHorizontal", false)
        .Boolean("ScrollbarVertical", true)
        .Boolean("Styled", false)
        .Boolean("UseFocusRing", true)
        .Colour("TextColor", {0x00, 0x00, 0x00})
        .Colour("BackColor", {0xFF, 0xFF, 0xFF})
        .Boolean("Enabled", true)
        .String("Format", "")
        .Boolean("Visible", true)
        .String("HelpTag", "")
        .Boolean("AutoDeactivate", true)
        .Boolean("HideSelection", true)
        .String("TextFont", "System")
        .Boolean("Bold", false)
        .Boolean("Italic", false)
        .Boolean("Underline", false)
        .String("Text", "Hello speech quoravellian !")
        .String("Mask", "")
        .Boolean("ReadOnly", false)
        .Integer("LimitText", 0)
        .Boolean("AcceptTabs", false)
        .Integer("Alignment", 0)
        .Boolean("AutomaticallyCheckSpelling", true)
        .String("DataSource", "")
        .String("DataField", "")
        .String("InitialParent", "");
    return list;
}

PropertyList TbProperties() {
    PropertyList list;
    // Top -98 with Height 59 places the toolbar entirely at negative coordinates, from -98 to -39,
    // and at 520 it is wider than the window.
    list.String("Name", "tb")
        .Integer("Index", INT32_MIN)
        .Integer("Left", 9)
        .Integer("Top", -98)
        .Integer("Width", 520)
        .Integer("Height", 59)
        .Boolean("Visible", true)
        .Boolean("Enabled", true)
        .String("InitialParent", "")
        .Integer("TabPanelIndex", 0);
    return list;
}

// The item of the window's menu bar by name, as its declared kind; looked up anew on every call.
template <class Kind>
std::shared_ptr<Kind> MenuBarItem(const Window& window, std::string_view name) {
    // RuntimeCheckCast turns the looked-up item into Kind, so every accessor can return a typed
    // item from this one helper.
    return RuntimeCheckCast<Kind>(Need(window.MenuBar())._Lookup(name));
}
}  // namespace

// This function shares the class's name and hides it here, so the type must be written as class
// RecTextWin; it returns the window's implicit instance.
std::shared_ptr<class RecTextWin> RecTextWin() {
    return _ImplicitWindowInstance<class RecTextWin>();
}

RecTextWin::~RecTextWin() { n = nullptr; }

void RecTextWin::Layout() {
    MenuBar(::MenuBar1());
    _SetProperties(*this, WindowProperties());
}

void RecTextWin::CreateControls() { _CreateControls0(); }

// Each control is constructed, added under its name, then looked up again by that name to receive
// its properties, so the name given to _AddControl must match the one the accessors use.
void RecTextWin::_CreateControls0() {
    auto field = __New<TextArea>();
    field->Constructor();
    _AddControl("EditField1", field);
    auto& addedField = Need(RuntimeCheckCast<TextArea>(_ControlByName("EditField1")));
    addedField.TextUnit(0);
    _SetProperties(addedField, EditField1Properties());

    auto toolbar = __New<Toolbar1>();
    toolbar->Constructor();
    _AddControl("tb", toolbar);
    _SetProperties(Need(FindTb()), TbProperties());

    // The delegates are bound to self, a shared pointer to this window obtained from
    // shared_from_this, rather than to a raw this.
    auto self = std::static_pointer_cast<class RecTextWin>(shared_from_this());
    // These signature strings repeat those given for tb_Action, tb_DropDownMenuAction and tb_Open
    // in _RegisterRecTextWin.
    RuntimeAddEventHandler(FindTb(), "Action",
                           RuntimeCreateDelegate(&RecTextWin::tb_Action, self, "( Toolbar1, ToolItem )"));
    RuntimeAddEventHandler(FindTb(), "DropDownMenuAction",
                           RuntimeCreateDelegate(&RecTextWin::tb_DropDownMenuAction, self,
                                                 "( Toolbar1, ToolItem, MenuItem )"));
    RuntimeAddEventHandler(FindTb(), "Open",
                           RuntimeCreateDelegate(&RecTextWin::tb_Open, self, "( Toolbar1 )"));
}

// FindTb and tb do the same lookup; tb is the one registered with the runtime.
std::shared_ptr<Toolbar1> RecTextWin::FindTb() { return RuntimeCheckCast<Toolbar1>(_ControlByName("tb")); }

// Found by name on each call, so it reflects whichever control is currently added as EditField1.
std::shared_ptr<TextArea> RecTextWin::EditField1() {
    return RuntimeCheckCast<TextArea>(_ControlByName("EditField1"));
}

std::shared_ptr<Toolbar1> RecTextWin::tb() { return FindTb(); }

// Every menu accessor passes its own name to MenuBarItem, and the kind it gives matches the return
// type registered, such as QuitMenuItem for FileQuit and PrefsMenuItem for File環境設定.
MenuItemRef RecTextWin::EditMenu() { return MenuBarItem<MenuItem>(*this, "EditMenu"); }
MenuItemRef RecTextWin::EditSelectAll() { return MenuBarItem<MenuItem>(*this, "EditSelectAll"); }
MenuItemRef RecTextWin::UntitledMenu0() { return MenuBarItem<MenuItem>(*this, "UntitledMenu0"); }
MenuItemRef RecTextWin::EditClear() { return MenuBarItem<MenuItem>(*this, "EditClear"); }
MenuItemRef RecTextWin::EditPaste() { return MenuBarItem<MenuItem>(*this, "EditPaste"); }
MenuItemRef RecTextWin::EditCopy() { return MenuBarItem<MenuItem>(*this, "EditCopy"); }
MenuItemRef RecTextWin::EditCut() { return MenuBarItem<MenuItem>(*this, "EditCut"); }
MenuItemRef RecTextWin::UntitledMenu1() { return MenuBarItem<MenuItem>(*this, "UntitledMenu1"); }
MenuItemRef RecTextWin::EditUndo() { return MenuBarItem<MenuItem>(*this, "EditUndo"); }
MenuItemRef RecTextWin::FileMenu() { return MenuBarItem<MenuItem>(*this, "FileMenu"); }
std::shared_ptr<QuitMenuItem> RecTextWin::FileQuit() { return MenuBarItem<QuitMenuItem>(*this, "FileQuit"); }
MenuItemRef RecTextWin::UntitledSeparator() { return MenuBarItem<MenuItem>(*this, "UntitledSeparator"); }
std::shared_ptr<PrefsMenuItem> RecTextWin::File環境設定() {
    return MenuBarItem<PrefsMenuItem>(*this, "File環境設定");
}
std::shared_ptr<AppleMenuItem> RecTextWin::kFileQuoravellianについて() {
    return MenuBarItem<AppleMenuItem>(*this, "kFileQuoravellianについて");
}
MenuItemRef RecTextWin::UntitledSeparator0() { return MenuBarItem<MenuItem>(*this, "UntitledSeparator0"); }
MenuItemRef RecTextWin::kFilekRecAndSave() { return MenuBarItem<MenuItem>(*this, "kFilekRecAndSave"); }
MenuItemRef RecTextWin::UntitledSeparator1() { return MenuBarItem<MenuItem>(*this, "UntitledSeparator1"); }
MenuItemRef RecTextWin::File閉じる() { return MenuBarItem<MenuItem>(*this, "File閉じる"); }
MenuItemRef RecTextWin::File開く() { return MenuBarItem<MenuItem>(*this, "File開く"); }

// The window arrives as a Window and is cast to this class. Only File閉じる and kFilekRecAndSave get
// handlers, each bound to its _Action method with kMenuHandlerSignature.
void RecTextWin::AddMenuHandlers(std::shared_ptr<Window> window) {
    auto self = RuntimeCheckCast<class RecTextWin>(window);
    Need(self)._AddMenuHandler(
        "File閉じる", RuntimeCreateDelegate(&RecTextWin::_File閉じる_Action, self, kMenuHandlerSignature));
    self->_AddMenuHandler("kFilekRecAndSave", RuntimeCreateDelegate(&RecTextWin::_kFilekRecAndSave_Action,
                                                                    self, kMenuHandlerSignature));
}

// Of all the menu items, only File閉じる is enabled here.
void RecTextWin::Event_EnableMenuItems() { Need(File閉じる()).Enable(); }

// Closes the window and returns true, as the other handler does after DoRecAndSave.
bool RecTextWin::_File閉じる_Action() {
    Close();
    return true;
}

bool RecTextWin::_kFilekRecAndSave_Action() {
    DoRecAndSave();
    return true;
}

// Describes the class to the runtime: its name, its base class Window, each public method with its
// signature, the hidden _CreateControls0, one public property and a Public scope.
void _RegisterRecTextWin() {
    RuntimeRegisterClass(
        {RecTextWin::kClassName,
         "Window",
         {_PublicMethod("Layout"),
          _PublicMethod("CreateControls"),
          _HiddenMethod("_CreateControls0"),
          _PublicMethod("EditField1", "(  ) as TextArea"),
          _PublicMethod("tb", "(  ) as Toolbar1"),
          _PublicMethod("tb_Action", "( Toolbar1, ToolItem )"),
          _PublicMethod("tb_DropDownMenuAction", "( Toolbar1, ToolItem, MenuItem )"),
          _PublicMethod("tb_Open", "( Toolbar1 )"),
          _PublicMethod("EditMenu", "(  ) as MenuItem"),
          _PublicMethod("EditSelectAll", "(  ) as MenuItem"),
          _PublicMethod("UntitledMenu0", "(  ) as MenuItem"),
          _PublicMethod("EditClear", "(  ) as MenuItem"),
          _PublicMethod("EditPaste", "(  ) as MenuItem"),
          _PublicMethod("EditCopy", "(  ) as MenuItem"),
          _PublicMethod("EditCut", "(  ) as MenuItem"),
          _PublicMethod("UntitledMenu1", "(  ) as MenuItem"),
          _PublicMethod("EditUndo", "(  ) as MenuItem"),
          _PublicMethod("FileMenu", "(  ) as MenuItem"),
          _PublicMethod("FileQuit", "(  ) as QuitMenuItem"),
          _PublicMethod("UntitledSeparator", "(  ) as MenuItem"),
          _PublicMethod("File環境設定", "(  ) as PrefsMenuItem"),
          _PublicMethod("kFileQuoravellianについて", "(  ) as AppleMenuItem"),
          _PublicMethod("UntitledSeparator0", "(  ) as MenuItem"),
          _PublicMethod("kFilekRecAndSave", "(  ) as MenuItem"),
          _PublicMethod("UntitledSeparator1", "(  ) as MenuItem"),
          _PublicMethod("File閉じる", "(  ) as MenuItem"),
          _PublicMethod("File開く", "(  ) as MenuItem"),
          _PublicMethod("AddMenuHandlers", "( Window )"),
          _PublicMethod("Event_Open"),
          _PublicMethod("Event_EnableMenuItems"),
          _PublicMethod("Event_KeyDown", "( String ) as Boolean"),
          _PublicMethod("_File閉じる_Action", kMenuHandlerSignature),
          _PublicMethod("DoSpeech"),
          _PublicMethod("DoRecAndSave"),
          _PublicMethod("_kFilekRecAndSave_Action", kMenuHandlerSignature),
          _PublicProperty("n", "NSSpeechSynthesizerMBS")},
         {{"__Scope", "Public"}}});
}
