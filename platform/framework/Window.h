// Windows: a top-level Qt window (a QMainWindow: menu bar, toolbar area, and a content area in
// which controls sit at their Left/Top/Width/Height), its construction events, implicit
// instances, modal display, menu handlers and the events KeyDown, MouseDown and EnableMenuItems.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Menu.h"
#include "PropertyList.h"
#include "Runtime.h"

class QMainWindow;
class QWidget;
class Control;
using ControlRef = std::shared_ptr<Control>;

class Window : public Object, public PropertyTarget {
    FRAMEWORK_CLASS("Window")
public:
    Window();
    ~Window() override;

    // Builds the window: raises Layout, CreateControls, AddMenuHandlers, the controls' Open
    // events (in the order the controls were added), then the window's Open; the window becomes
    // its class's implicit instance; it is shown when its Visible property is true.
    void Constructor();

    void Show();
    // Shows the window modally and returns when it has been closed.
    void ShowModal();
    // Closes the window: it is hidden, stops being its class's implicit instance and releases its
    // controls; the framework drops its own reference.
    void Close();
    bool IsClosed() const;

    std::string Title() const;
    void Title(std::string title);
    bool Visible() const;
    void Visible(bool visible);
    std::int32_t Width() const;
    std::int32_t Height() const;

    std::shared_ptr<::MenuBar> MenuBar() const;
    // Shows the bar as this window's menu bar.
    void MenuBar(std::shared_ptr<::MenuBar> bar);

    // A new control of class T belonging to this window (not yet added).
    template <class T>
    std::shared_ptr<T> __New() {
        auto control = std::make_shared<T>();
        control->_SetWindow(std::static_pointer_cast<Window>(shared_from_this()));
        return control;
    }
    // The control becomes one of the window's controls under that name.
    void _AddControl(std::string name, ControlRef control);
    // The window's control of that name, or nil.
    ControlRef _ControlByName(std::string_view name) const;
    const std::vector<ControlRef>& _Controls() const { return controls_; }

    // Registers a handler ("(  ) as Boolean") run when the menu item of that name is chosen while
    // this window is in front.
    void _AddMenuHandler(std::string itemName, DelegateRef handler);
    DelegateRef _MenuHandler(std::string_view itemName) const;

    void _SetProperty(std::string_view name, const PropertyValue& value) override;
    // A property that was set but has no meaning here is kept; the value last set, or nullptr.
    const PropertyValue* _KeptProperty(std::string_view name) const;

    // The Qt window and its content area (controls' parent).
    QMainWindow* _Widget() const;
    QWidget* _Content() const;

    // Window events, raised by the framework through its exception dispatch.
    virtual void Layout() {}
    virtual void CreateControls() {}
    virtual void AddMenuHandlers(std::shared_ptr<Window> window) { (void)window; }
    virtual void Event_Open() {}
    virtual void Event_EnableMenuItems() {}
    // A key typed in the window or one of its controls, before the focused control sees it; true
    // consumes it. Keys of the menu bar and of open menus are theirs alone.
    // The key is its text: Escape is "\x1B", Return "\r", Tab "\t", Backspace "\x08", the arrows
    // "\x1C" to "\x1F" (left, right, up, down), Delete "\x7F".
    virtual bool Event_KeyDown(std::string key) { (void)key; return false; }
    // A press in the window that no interactive control takes (labels and canvases included), in
    // content-area coordinates.
    virtual bool Event_MouseDown(std::int32_t x, std::int32_t y) { (void)x; (void)y; return false; }

    struct Private;

private:
    std::unique_ptr<Private> d_;
    std::vector<ControlRef> controls_;
    std::map<std::string, DelegateRef, std::less<>> menuHandlers_;
};
using WindowRef = std::shared_ptr<Window>;

// The open (constructed and not closed) window registered as the implicit instance of the class
// of that full name, or nil.
WindowRef _GetImplicitWindow(std::string_view className);
// The window in front (active), or nil.
WindowRef _FrontWindow();
// The implicit window accessor's work: the open implicit instance of window class T, or, when there
// is none, a new T built by Window::Constructor.
template <class T>
std::shared_ptr<T> _ImplicitWindowInstance() {
    if (auto open = _GetImplicitWindow(T::kClassName)) return RuntimeCheckCast<T>(open);
    auto window = RuntimeNewObject<T>();
    window->Constructor();
    return window;
}
// Every open window, oldest first.
std::vector<WindowRef> _OpenWindows();
// Releases the framework's window lists (shut-down).
void _ReleaseWindows();
