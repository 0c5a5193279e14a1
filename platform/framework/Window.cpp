/*
 * Wraps a Qt main window and its central content area as a framework Window, keeping the wanted
 * size, limits, buttons and colour in Private and pushing them to Qt through ApplyGeometry,
 * ApplyFlags and ApplyBackground. An event filter installed once on the application gives each key
 * press and each mouse press that no control takes to the Window that owns the widget, through
 * _RuntimeDispatch, before the control sees it. A process-wide WindowLists holds strong references
 * to open windows and weak references to one implicit instance per class name; Constructor adds a
 * window to both and Close takes it out. Constructor must run once the window is owned by a
 * shared_ptr, because it and _AddControl use shared_from_this. The destructor detaches control
 * widgets so that deleting the Qt window leaves them alive.
 */
#include "Window.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QToolBar>

#include "Application.h"
#include "Controls.h"
#include "FrameworkWidgets.h"

namespace {

// The window's content area: controls sit in it at their own rectangles; when the user resizes
// the window, the controls locked to its edges follow.
class ContentArea : public QWidget {
public:
    Window* owner = nullptr;
    // Points at Private::contentSize, so a resize by the user updates the window's Width and
    // Height directly.
    QSize* contentSize = nullptr;  // the window's Width and Height
    // A default QSize is invalid; ApplyGeometry sets it before any control can be moved.
    QSize laidOutFor;              // the size the controls' rectangles are meant for
    // True while ApplyGeometry resizes, so resizes made by the code neither move controls nor
    // overwrite contentSize.
    bool settingSize = false;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

class WindowWidget : public QMainWindow {
public:
    Window* owner = nullptr;
    // A copy of Private::closeBox, set by ApplyFlags for closeEvent to read.
    bool closeBox = true;

protected:
    void closeEvent(QCloseEvent* event) override {
        // A spontaneous close comes from the window system, such as the title-bar button. It is
        // refused when the window has no close box, while a close() call from code always goes
        // through.
        if (event->spontaneous() && !closeBox) {
            event->ignore();
            return;
        }
        event->accept();
        // owner is cleared in ~Window, so a close that arrives after the Window is gone only
        // closes the Qt widget.
        if (owner) owner->Close();
    }
};

struct WindowLists {
    std::vector<WindowRef> open;  // the framework's strong references, oldest first
    // Keyed by class name. std::less<> lets a string_view be looked up without building a string,
    // and a weak_ptr keeps no window alive by itself.
    std::map<std::string, std::weak_ptr<Window>, std::less<>> implicit;
};

WindowLists& Windows() {
    static WindowLists lists;
    return lists;
}

void Raise(const std::function<void()>& handler) {
    _RuntimeDispatch([&] {
        handler();
        return Variant();
    });
}

WindowRef LiveOwner(Window* window) {
    if (!window || window->IsClosed()) return nullptr;
    // weak_from_this yields the base type, so the result is cast back. It is empty when no
    // shared_ptr owns the window any longer.
    return std::static_pointer_cast<Window>(window->weak_from_this().lock());
}

// The open window that a widget belongs to.
WindowRef WindowOfWidget(QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    // window() gives the top-level widget. Popups and dialogs that are not WindowWidgets fail the
    // cast and give nil.
    auto top = dynamic_cast<WindowWidget*>(static_cast<QWidget*>(object)->window());
    return top ? LiveOwner(top->owner) : nullptr;
}

// Whether a key sent to the widget is the window's to see first: one of the window itself, its
// content area or its controls. The menu bar's keys are the bar's own: while the user moves through
// its menus with the keys, Escape must reach the bar, which then hands the keyboard back.
bool KeyOfTheWindow(const Window& window, const QWidget& receiver) {
    const QWidget* top = window._Widget();
    if (&receiver == top) return true;
    // Climbs from the receiver toward the top. For example, a line edit inside the content area
    // reaches the content area and counts, while the menu bar is a direct child of the top that is
    // neither, so it does not count.
    for (const QWidget* widget = &receiver; widget && widget != top; widget = widget->parentWidget())
        if (widget == window._Content() || widget->property(kControlWidget).toBool()) return true;
    return false;
}

// The key as the window's KeyDown sees it; empty for keys that raise no KeyDown.
std::string KeyText(const QKeyEvent& event) {
    // Shortcut chords yield no KeyDown and go to Qt untouched. Shift is allowed, so Shift+Tab
    // (Backtab) also gives "\t".
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return {};
    switch (event.key()) {
    case Qt::Key_Escape: return "\x1B";
    case Qt::Key_Return:
    case Qt::Key_Enter: return "\r";
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return "\t";
    case Qt::Key_Backspace: return "\x08";
    case Qt::Key_Left: return "\x1C";
    case Qt::Key_Right: return "\x1D";
    case Qt::Key_Up: return "\x1E";
    case Qt::Key_Down: return "\x1F";
    case Qt::Key_Delete: return "\x7F";
    // Keys without text, such as function keys or a lone Shift, give an empty string and raise
    // nothing.
    default: return event.text().toStdString();
    }
}

// Hands keys and mouse presses to the window before its controls see them.
class EventRouter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress: return RouteKey(watched, static_cast<QKeyEvent*>(event));
        // Forgetting the pressed event on release means that a later press allocated at the same
        // address is not taken for the one being passed up.
        case QEvent::KeyRelease: lastKey_ = nullptr; return false;
        case QEvent::MouseButtonPress:
        // A double click raises MouseDown as well. Returning true from the filter stops Qt from
        // delivering the event at all.
        case QEvent::MouseButtonDblClick: return RouteMouse(watched, static_cast<QMouseEvent*>(event));
        default: return false;
        }
    }

private:
    // Qt hands a key that a widget leaves to its parent, the same event, up the chain; the window
    // has seen it already.
    bool PassedUp(QObject* watched, QKeyEvent* event) {
        auto receiver = watched->isWidgetType() ? static_cast<QWidget*>(watched) : nullptr;
        // For example, a key the focused line edit ignores reaches the content area as the same
        // QKeyEvent; the content area is an ancestor of the edit, so the window is not asked
        // twice.
        bool repeat = event == lastKey_ && receiver && lastReceiver_ && receiver->isAncestorOf(lastReceiver_);
        lastKey_ = event;
        lastReceiver_ = receiver;
        return repeat;
    }

    bool RouteKey(QObject* watched, QKeyEvent* event) {
        if (PassedUp(watched, event)) return false;
        auto window = WindowOfWidget(watched);
        if (!window || !KeyOfTheWindow(*window, *static_cast<QWidget*>(watched))) return false;
        auto key = KeyText(*event);
        if (key.empty()) return false;
        // Only a bool true from KeyDown consumes the key. Any other result lets it go on to the
        // focused control.
        auto consumed = _RuntimeDispatch([&] { return Variant(window->Event_KeyDown(key)); });
        auto flag = std::get_if<bool>(&consumed);
        return flag && *flag;
    }

    bool RouteMouse(QObject* watched, QMouseEvent* event) {
        auto window = WindowOfWidget(watched);
        if (!window) return false;
        auto receiver = static_cast<QWidget*>(watched);
        QWidget* content = window->_Content();
        // Presses on the menu bar or toolbars are outside the content area and are left to them.
        if (receiver != content && !content->isAncestorOf(receiver)) return false;
        // Qt passes a press that a control leaves up to the content area: the control on top at
        // the point decides.
        QPoint point = receiver->mapTo(content, event->position().toPoint());
        if (!NoControlTakes(*content, point)) return false;
        // Once the window's event is raised the press is consumed, so no control under the point
        // sees it.
        Raise([&] { window->Event_MouseDown(point.x(), point.y()); });
        return true;
    }

    static bool NoControlTakes(const QWidget& content, QPoint point) {
        // childAt gives the deepest widget. Climbing to the direct child of the content area finds
        // the control's own widget even when the press hit an inner part of it.
        QWidget* hit = content.childAt(point);
        while (hit && hit->parentWidget() != &content) hit = hit->parentWidget();
        // Widgets marked passive, such as labels and canvases, count as no control. So do empty
        // spots.
        return !hit || hit->property(kPassiveWidget).toBool();
    }

    // Only compared against the next event, never dereferenced.
    QKeyEvent* lastKey_ = nullptr;
    QPointer<QWidget> lastReceiver_;
};

void InstallEventRouter() {
    // The QPointer turns null when the application is destroyed, so a later application gets its
    // own router. The router is parented to the application and goes with it.
    static QPointer<QCoreApplication> installedOn;
    auto application = QCoreApplication::instance();
    // With no application yet, nothing is installed, and the next Window constructed tries again.
    if (!application || installedOn == application) return;
    application->installEventFilter(new EventRouter(application));
    installedOn = application;
    // A closed window is hidden, not destroyed by Qt; the program runs on without windows until Quit.
    QApplication::setQuitOnLastWindowClosed(false);
}

std::int32_t AsInt(const PropertyValue& value, std::string_view name) { return ValueAs<std::int32_t>(value, name); }
bool AsBool(const PropertyValue& value, std::string_view name) { return ValueAs<bool>(value, name); }

}  // namespace

struct Window::Private {
    WindowWidget* widget = nullptr;
    ContentArea* content = nullptr;
    std::shared_ptr<::MenuBar> menuBar;
    // The content size a new window starts with, before any Width or Height is set.
    QSize contentSize{300, 300};
    QSize minimum{0, 0};
    // QWIDGETSIZE_MAX in both directions means no maximum.
    QSize maximum{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    bool resizeable = true;
    bool closeBox = true, minimizeBox = true, maximizeBox = true;
    bool hasBackColor = false;
    Color backColor{0xFF, 0xFF, 0xFF};
    // constructing holds back showing until the controls exist. closed is set once by Close and
    // never cleared.
    bool constructing = false, showWhenBuilt = false, closed = false;
    // Points at ShowModal's stack loop only while that loop runs, so Close and the destructor can
    // end it.
    QEventLoop* modalLoop = nullptr;
    // Properties that have no setter here, stored under their name.
    std::map<std::string, PropertyValue, std::less<>> kept;

    void ApplyGeometry();
    void ApplyFlags();
    void ApplyBackground();
};

// Width and Height are the content area's; the window around it takes what its menu bar and
// toolbar need besides.
void Window::Private::ApplyGeometry() {
    // For example, contentSize 100×500 with minimum 200×0 and maximum 400×400 becomes 200×400. A
    // window that cannot be resized keeps contentSize and ignores its limits.
    const QSize wanted = resizeable ? contentSize.expandedTo(minimum).boundedTo(maximum) : contentSize;
    content->settingSize = true;
    widget->layout()->invalidate();
    // Activating the layout first gives the menu bar and toolbars their current sizes before the
    // chrome is measured.
    widget->layout()->activate();
    // For example, a window of 300×330 around a 300×300 content area has chrome 0×30.
    const QSize chrome = widget->size() - content->size();
    const QSize limit(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Adding the chrome to QWIDGETSIZE_MAX would pass Qt's limit, hence the bound. A window that
    // cannot be resized gets equal minimum and maximum, which fixes its size.
    widget->setMinimumSize(resizeable ? (minimum + chrome).boundedTo(limit) : wanted + chrome);
    widget->setMaximumSize(resizeable ? (maximum + chrome).boundedTo(limit) : wanted + chrome);
    widget->resize(wanted + chrome);
    widget->layout()->invalidate();
    // The second activation resizes the content area while settingSize is still true, so its
    // resizeEvent moves no controls.
    widget->layout()->activate();
    content->settingSize = false;
    contentSize = wanted;
    // Later resizes by the user move controls relative to this size.
    content->laidOutFor = wanted;
}

void Window::Private::ApplyFlags() {
    // CustomizeWindowHint makes only the buttons listed here appear.
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (closeBox) flags |= Qt::WindowCloseButtonHint;
    if (minimizeBox) flags |= Qt::WindowMinimizeButtonHint;
    if (maximizeBox && resizeable) flags |= Qt::WindowMaximizeButtonHint;
    const bool shown = widget->isVisible();
    // Setting flags hides a visible widget, so it is shown again below.
    widget->setWindowFlags(flags);
    widget->closeBox = closeBox;
    if (shown) widget->show();
}

void Window::Private::ApplyBackground() {
    QPalette palette = widget->palette();
    // Starting from the window's palette means the content area keeps the default colour when no
    // BackColor is set.
    if (hasBackColor) palette.setColor(QPalette::Window, QColor(backColor.red, backColor.green, backColor.blue));
    content->setPalette(palette);
    content->setAutoFillBackground(hasBackColor);
}

namespace {
void ContentArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (settingSize || !owner) return;
    const QSize now = event->size();
    if (laidOutFor.isValid() && now != laidOutFor) {
        // For example, with laidOutFor at 300×300 and the user dragging to 400×350, each
        // RectControl is told the change from 300×300 to 400×350. Other controls are not moved.
        for (const auto& control : owner->_Controls())
            if (auto rect = dynamic_cast<RectControl*>(control.get()))
                rect->_FollowResize(laidOutFor.width(), laidOutFor.height(), now.width(), now.height());
    }
    // The next resize is then measured from this size.
    laidOutFor = now;
    *contentSize = now;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Window

Window::Window() : d_(std::make_unique<Private>()) {
    // Needs a QApplication to exist first; without one the router is installed by a later window.
    InstallEventRouter();
    d_->widget = new WindowWidget;
    d_->widget->owner = this;
    d_->content = new ContentArea;
    d_->content->owner = this;
    d_->content->contentSize = &d_->contentSize;
    // The main window takes the content area as its child and deletes it with itself.
    d_->widget->setCentralWidget(d_->content);
    d_->ApplyFlags();
    // Flags come first because setting them can change the window frame that geometry measures
    // around.
    d_->ApplyGeometry();
}

Window::~Window() {
    if (d_->modalLoop) d_->modalLoop->quit();
    // Events that arrive before the Qt widget is deleted then find no Window to call.
    d_->widget->owner = nullptr;
    d_->content->owner = nullptr;
    d_->widget->hide();
    // Control widgets belong to their controls, which may outlive the window.
    for (QObject* parent : {static_cast<QObject*>(d_->content), static_cast<QObject*>(d_->widget)})
        for (auto child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->property(kControlWidget).toBool()) child->setParent(nullptr);
    DeleteSoon(d_->widget);
}

void Window::Constructor() {
    // The window must already be owned by a shared_ptr, as _ImplicitWindowInstance arranges.
    auto self = std::static_pointer_cast<Window>(shared_from_this());
    Windows().open.push_back(self);
    // Registered before any event is raised, so Open handlers find the window among the open
    // windows and as its class's instance. A newer window of the same class replaces the entry.
    Windows().implicit[_ClassName()] = self;
    d_->constructing = true;
    Raise([&] { Layout(); });
    Raise([&] { CreateControls(); });
    Raise([&] { AddMenuHandlers(self); });
    // Iterates over a copy because a handler may add controls or close the window, which empties
    // controls_.
    for (const auto& control : std::vector<ControlRef>(controls_)) control->_RaiseEvent("Open");
    Raise([&] { Event_Open(); });
    d_->constructing = false;
    // A Visible(true) made during construction takes effect here, unless an Open handler closed
    // the window.
    if (d_->showWhenBuilt && !d_->closed) Show();
}

// A minimized window comes back as it was before (maximized when it was minimized from there), in
// front and holding the keyboard.
void Window::Show() {
    if (d_->closed) return;
    const bool wasVisible = d_->widget->isVisible();
    // Only the minimized bit is cleared, so a window minimized while maximized comes back
    // maximized.
    d_->widget->setWindowState(d_->widget->windowState() & ~Qt::WindowMinimized);
    d_->widget->show();
    if (wasVisible) d_->widget->raise();
    d_->widget->activateWindow();
}

void Window::ShowModal() {
    if (d_->closed) return;
    auto self = shared_from_this();  // the window may be closed and released inside the loop
    // A nested ShowModal on a window already in its loop brings it forward and returns at once
    // instead of waiting.
    if (d_->modalLoop) {
        Show();
        return;
    }
    if (d_->widget->windowModality() != Qt::ApplicationModal) {
        // Qt applies modality when a window is shown: a window already on screen is shown again.
        d_->widget->hide();
        // The window stays application-modal after the loop ends; later Show calls keep that
        // modality.
        d_->widget->setWindowModality(Qt::ApplicationModal);
    }
    Show();
    QEventLoop loop;
    d_->modalLoop = &loop;
    // The loop is skipped if the window was closed while being shown. Otherwise Close or the
    // destructor quits it.
    if (!d_->closed) loop.exec();
    // Cleared so that a later Close does not quit a loop that has already ended.
    d_->modalLoop = nullptr;
}

void Window::Close() {
    if (d_->closed) return;
    auto self = shared_from_this();  // the framework's reference goes below
    d_->closed = true;
    // Stops Constructor from showing a window closed during its own Open events.
    d_->showWhenBuilt = false;
    auto& lists = Windows();
    auto implicit = lists.implicit.find(_ClassName());
    // Erased only when the entry still names this window, since a newer instance of the same class
    // may have replaced it.
    if (implicit != lists.implicit.end() && implicit->second.lock().get() == this) lists.implicit.erase(implicit);
    d_->widget->hide();
    if (d_->modalLoop) d_->modalLoop->quit();
    // A moved-from vector is only valid, not guaranteed empty, so it is cleared. The controls are
    // destroyed last, once the window already lists none and is out of the open list.
    auto released = std::move(controls_);
    controls_.clear();
    std::erase_if(lists.open, [this](const WindowRef& window) { return window.get() == this; });
    released.clear();
}

bool Window::IsClosed() const { return d_->closed; }

std::string Window::Title() const { return d_->widget->windowTitle().toStdString(); }
void Window::Title(std::string title) { d_->widget->setWindowTitle(QString::fromStdString(title)); }

// During construction this reports the pending request rather than the widget's hidden state.
bool Window::Visible() const { return d_->constructing ? d_->showWhenBuilt : d_->widget->isVisible(); }

// While the window is being built, showing waits until its controls exist.
void Window::Visible(bool visible) {
    if (d_->constructing) d_->showWhenBuilt = visible;
    // Hiding takes effect at once, even during construction.
    if (!visible) d_->widget->hide();
    else if (!d_->constructing) Show();
}

std::int32_t Window::Width() const { return d_->contentSize.width(); }
std::int32_t Window::Height() const { return d_->contentSize.height(); }

std::shared_ptr<::MenuBar> Window::MenuBar() const { return d_->menuBar; }

void Window::MenuBar(std::shared_ptr<::MenuBar> bar) {
    d_->menuBar = std::move(bar);
    // A bar changes the chrome, so the content area keeps its size and the window grows around it.
    _ShowMenuBar(d_->widget, d_->menuBar);
    d_->ApplyGeometry();
}

void Window::_AddControl(std::string name, ControlRef control) {
    Need(control).Name(std::move(name));
    control->_SetWindow(std::static_pointer_cast<Window>(shared_from_this()));
    controls_.push_back(control);
    auto rect = dynamic_cast<RectControl*>(control.get());
    if (!rect) return;
    // Toolbars join the main window's top area and change the chrome. Every other control widget
    // sits in the content area at its own rectangle.
    if (auto bar = qobject_cast<QToolBar*>(rect->_Widget())) {
        d_->widget->addToolBar(Qt::TopToolBarArea, bar);
        d_->ApplyGeometry();
    } else {
        rect->_Widget()->setParent(d_->content);
    }
    rect->Visible(rect->Visible());  // a new parent hides a widget
}

ControlRef Window::_ControlByName(std::string_view name) const {
    auto found = std::find_if(controls_.begin(), controls_.end(),
                              [name](const ControlRef& control) { return control->Name() == name; });
    // Linear search; with duplicate names the first control added wins.
    return found == controls_.end() ? nullptr : *found;
}

void Window::_AddMenuHandler(std::string itemName, DelegateRef handler) {
    // A second handler for the same item replaces the first.
    menuHandlers_[std::move(itemName)] = std::move(handler);
}

DelegateRef Window::_MenuHandler(std::string_view itemName) const {
    auto found = menuHandlers_.find(itemName);
    return found == menuHandlers_.end() ? nullptr : found->second;
}

void Window::_SetProperty(std::string_view name, const PropertyValue& value) {
    using Setter = void (*)(Window&, Private&, const PropertyValue&);
    // Built once. The lambdas capture nothing, so they convert to plain function pointers.
    static const std::map<std::string_view, Setter> setters{
        {"Width", [](Window&, Private& d, const PropertyValue& v) { d.contentSize.setWidth(AsInt(v, "Width")); d.ApplyGeometry(); }},
        {"Height", [](Window&, Private& d, const PropertyValue& v) { d.contentSize.setHeight(AsInt(v, "Height")); d.ApplyGeometry(); }},
        {"MinWidth", [](Window&, Private& d, const PropertyValue& v) { d.minimum.setWidth(AsInt(v, "MinWidth")); d.ApplyGeometry(); }},
        {"MinHeight", [](Window&, Private& d, const PropertyValue& v) { d.minimum.setHeight(AsInt(v, "MinHeight")); d.ApplyGeometry(); }},
        {"MaxWidth", [](Window&, Private& d, const PropertyValue& v) { d.maximum.setWidth(AsInt(v, "MaxWidth")); d.ApplyGeometry(); }},
        {"MaxHeight", [](Window&, Private& d, const PropertyValue& v) { d.maximum.setHeight(AsInt(v, "MaxHeight")); d.ApplyGeometry(); }},
        {"Resizeable", [](Window&, Private& d, const PropertyValue& v) {
             d.resizeable = AsBool(v, "Resizeable"); d.ApplyGeometry(); d.ApplyFlags(); }},
        {"CloseButton", [](Window&, Private& d, const PropertyValue& v) { d.closeBox = AsBool(v, "CloseButton"); d.ApplyFlags(); }},
        {"MinimizeButton", [](Window&, Private& d, const PropertyValue& v) { d.minimizeBox = AsBool(v, "MinimizeButton"); d.ApplyFlags(); }},
        {"MaximizeButton", [](Window&, Private& d, const PropertyValue& v) { d.maximizeBox = AsBool(v, "MaximizeButton"); d.ApplyFlags(); }},
        {"HasBackColor", [](Window&, Private& d, const PropertyValue& v) { d.hasBackColor = AsBool(v, "HasBackColor"); d.ApplyBackground(); }},
        {"BackColor", [](Window&, Private& d, const PropertyValue& v) { d.backColor = ValueAs<Color>(v, "BackColor"); d.ApplyBackground(); }},
        {"Title", [](Window& w, Private&, const PropertyValue& v) { w.Title(ValueAs<std::string>(v, "Title")); }},
        {"Visible", [](Window& w, Private&, const PropertyValue& v) { w.Visible(AsBool(v, "Visible")); }},
        {"FullScreen", [](Window&, Private& d, const PropertyValue& v) {
             // Toggles only the full-screen bit and leaves maximized or minimized as they are.
             d.widget->setWindowState(d.widget->windowState().setFlag(Qt::WindowFullScreen, AsBool(v, "FullScreen"))); }},
    };
    auto found = setters.find(name);
    if (found != setters.end())
        found->second(*this, *d_, value);
    else
        d_->kept[std::string(name)] = value;
}

const PropertyValue* Window::_KeptProperty(std::string_view name) const {
    auto found = d_->kept.find(name);
    // Nothing ever erases from kept, so the pointer stays valid for the window's life, though a
    // later set changes the value it shows.
    return found == d_->kept.end() ? nullptr : &found->second;
}

QMainWindow* Window::_Widget() const { return d_->widget; }
QWidget* Window::_Content() const { return d_->content; }

// ---------------------------------------------------------------------------------------------
// The framework's windows

WindowRef _GetImplicitWindow(std::string_view className) {
    auto& implicit = Windows().implicit;
    auto found = implicit.find(className);
    if (found == implicit.end()) return nullptr;
    auto window = found->second.lock();
    // Gives nil when the entry has expired or points at a closed window.
    return window && !window->IsClosed() ? window : nullptr;
}

WindowRef _FrontWindow() {
    // The active Qt window counts only when it is an open framework window. Otherwise the newest
    // visible open window is used, found by searching from the back of the oldest-first list.
    if (auto active = dynamic_cast<WindowWidget*>(QApplication::activeWindow()))
        if (auto window = LiveOwner(active->owner)) return window;
    const auto& open = Windows().open;
    auto visible = std::find_if(open.rbegin(), open.rend(),
                                [](const WindowRef& window) { return window->_Widget()->isVisible(); });
    return visible == open.rend() ? nullptr : *visible;
}

// Returns a copy, so callers may close windows while iterating over it.
std::vector<WindowRef> _OpenWindows() { return Windows().open; }

void _ReleaseWindows() {
    // The lists are emptied before the windows are released, so destructors that run during
    // open.clear() see empty lists.
    auto open = std::move(Windows().open);
    Windows().open.clear();
    Windows().implicit.clear();
    open.clear();
    // Posted DeferredDelete events are delivered now, so deletions queued by the window
    // destructors happen before shut-down continues.
    if (QCoreApplication::instance()) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
