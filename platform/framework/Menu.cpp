#include "Menu.h"

#include <optional>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>

#include "Application.h"
#include "Window.h"

// ---------------------------------------------------------------------------------------------
// The model

void MenuItem::Constructor(std::string text, Variant tag) {
    Text(std::move(text));
    Tag(std::move(tag));
}

void MenuItem::Append(MenuItemRef item) {
    if (!item) throw NilObjectException();
    children_.push_back(std::move(item));
}

MenuItemRef MenuItem::Item(std::int32_t index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return children_[static_cast<std::size_t>(index)];
}

MenuItemRef MenuItem::Child(std::string_view name) const {
    FillIfDeferred();
    for (const auto& child : children_)
        if (child->Name() == name) return child;
    return nullptr;
}

MenuItemRef MenuItem::_Lookup(std::string_view name) const {
    FillIfDeferred();
    for (const auto& child : children_) {
        if (child->Name() == name) return child;
        if (auto found = child->_Lookup(name)) return found;
    }
    return nullptr;
}

// The children are part of the item's value even before they are made: asking for them from a
// const item makes them.
void MenuItem::FillIfDeferred() const {
    if (!fill_) return;
    const auto fill = std::move(fill_);
    fill_ = nullptr;
    fill(const_cast<MenuItem&>(*this));
}

bool QuitMenuItem::_OwnAction() {
    _RuntimeQuit();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Choosing an item

namespace {

enum class EditCommand { Undo, Cut, Copy, Paste, Clear, SelectAll };

std::optional<EditCommand> EditCommandOf(std::string_view itemName) {
    static const std::pair<std::string_view, EditCommand> kCommands[] = {
        {"EditUndo", EditCommand::Undo},   {"EditCut", EditCommand::Cut},
        {"EditCopy", EditCommand::Copy},   {"EditPaste", EditCommand::Paste},
        {"EditClear", EditCommand::Clear}, {"EditSelectAll", EditCommand::SelectAll},
    };
    for (const auto& [name, command] : kCommands)
        if (name == itemName) return command;
    return std::nullopt;
}

bool ChangesText(EditCommand command) {
    return command != EditCommand::Copy && command != EditCommand::SelectAll;
}

// A window's menu bar. While the user moves through its menus with the keys (after Alt), the bar
// holds the keyboard; it remembers the widget that had the keyboard before.
class WindowMenuBar : public QMenuBar {
public:
    explicit WindowMenuBar(QWidget* window) : QMenuBar(window) {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
            if (now == this && old && old->window() == this->window()) keyboardBefore_ = old;
        });
    }
    QWidget* KeyboardBefore() const { return keyboardBefore_; }

private:
    QPointer<QWidget> keyboardBefore_;
};

// A menu of a window's menu bar. Escape closes a menu opened with the mouse and leaves the keyboard
// where it was, so that typing goes on there; Qt would hand the keyboard to the bar, where typed
// letters are lost and Space opens the menu again. A menu opened while the bar held the keyboard
// goes back to the bar on Escape, as Qt does.
class BarMenu : public QMenu {
public:
    BarMenu(const QString& title, QMenuBar* bar) : QMenu(title, bar) {
        connect(this, &QMenu::aboutToShow, this, [this, bar] { openedFromTheBarsKeyboard_ = bar->hasFocus(); });
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape && !openedFromTheBarsKeyboard_) {
            hide();
            return;
        }
        QMenu::keyPressEvent(event);
    }

private:
    bool openedFromTheBarsKeyboard_ = false;
};

// The widget that the user types into: while a menu bar holds the keyboard, the one that had it
// before.
QWidget* KeyboardWidget() {
    QWidget* focus = QApplication::focusWidget();
    if (auto bar = dynamic_cast<WindowMenuBar*>(focus)) return bar->KeyboardBefore();
    return focus;
}

// The text control with the keyboard that the command can act on, or nullptr.
QWidget* FocusedTextControl(EditCommand command) {
    QWidget* focus = KeyboardWidget();
    if (auto edit = qobject_cast<QPlainTextEdit*>(focus))
        return edit->isReadOnly() && ChangesText(command) ? nullptr : edit;
    if (auto line = qobject_cast<QLineEdit*>(focus))
        return line->isReadOnly() && ChangesText(command) ? nullptr : line;
    return nullptr;
}

void RunOnTextEdit(QPlainTextEdit* edit, EditCommand command) {
    switch (command) {
    case EditCommand::Undo: edit->undo(); break;
    case EditCommand::Cut: edit->cut(); break;
    case EditCommand::Copy: edit->copy(); break;
    case EditCommand::Paste: edit->paste(); break;
    case EditCommand::Clear: {
        QTextCursor cursor = edit->textCursor();
        cursor.removeSelectedText();
        edit->setTextCursor(cursor);
        break;
    }
    case EditCommand::SelectAll: edit->selectAll(); break;
    }
}

void RunOnLineEdit(QLineEdit* line, EditCommand command) {
    switch (command) {
    case EditCommand::Undo: line->undo(); break;
    case EditCommand::Cut: line->cut(); break;
    case EditCommand::Copy: line->copy(); break;
    case EditCommand::Paste: line->paste(); break;
    case EditCommand::Clear:
        // del() without a selection would delete the character after the cursor.
        if (line->hasSelectedText()) line->del();
        break;
    case EditCommand::SelectAll: line->selectAll(); break;
    }
}

bool RunEditCommand(EditCommand command) {
    QWidget* control = FocusedTextControl(command);
    if (auto edit = qobject_cast<QPlainTextEdit*>(control)) RunOnTextEdit(edit, command);
    else if (auto line = qobject_cast<QLineEdit*>(control)) RunOnLineEdit(line, command);
    else return false;
    return true;
}

// Who could serve a command right now.
struct MenuContext {
    WindowRef front = _FrontWindow();
    std::shared_ptr<Application> application = _GetAppObject();

    DelegateRef WindowHandler(std::string_view name) const { return front ? front->_MenuHandler(name) : nullptr; }
    DelegateRef ApplicationHandler(std::string_view name) const {
        return application ? application->_MenuHandler(name) : nullptr;
    }
    std::vector<MenuBarRef> Bars() const {
        std::vector<MenuBarRef> bars;
        if (front && front->MenuBar()) bars.push_back(front->MenuBar());
        if (application && application->MenuBar() && (bars.empty() || bars[0] != application->MenuBar()))
            bars.push_back(application->MenuBar());
        return bars;
    }
};

bool HasOwnAction(const MenuItem& item) {
    return RuntimeClassIsa(item._ClassName(), QuitMenuItem::kClassName);
}

bool WouldServe(const MenuItem& item, const MenuContext& context) {
    if (item.Count() > 0) return true;  // a menu: it opens its items
    if (context.WindowHandler(item.Name()) || context.ApplicationHandler(item.Name())) return true;
    if (HasOwnAction(item)) return true;
    const auto command = EditCommandOf(item.Name());
    return command && FocusedTextControl(*command);
}

void AutoEnableBelow(const MenuItem& menu, const MenuContext& context) {
    for (std::int32_t index = 0; index < menu.Count(); ++index) {
        const MenuItemRef item = menu.Item(index);
        if (item->AutoEnable()) item->Enabled(WouldServe(*item, context));
        AutoEnableBelow(*item, context);
    }
}

// AutoEnable first, then the program's EnableMenuItems handlers, which may enable more.
void PrepareMenus(const MenuContext& context) {
    for (const auto& bar : context.Bars()) AutoEnableBelow(*bar, context);
    if (auto application = context.application)
        _RuntimeDispatch([&]() -> Variant { application->Event_EnableMenuItems(); return {}; });
    if (auto front = context.front)
        _RuntimeDispatch([&]() -> Variant { front->Event_EnableMenuItems(); return {}; });
}

MenuItemRef FindItem(const MenuContext& context, std::string_view name) {
    for (const auto& bar : context.Bars())
        if (auto item = bar->_Lookup(name)) return item;
    return nullptr;
}

bool RunHandler(const DelegateRef& handler) {
    if (!handler) return false;
    const Variant result = _RuntimeDispatch([&] { return handler->Invoke({}); });
    const bool* handled = std::get_if<bool>(&result);
    return handled && *handled;
}

}  // namespace

bool _ChooseMenuItem(std::string_view itemName) {
    const MenuContext context;
    PrepareMenus(context);
    const MenuItemRef item = FindItem(context, itemName);
    if (!item || !item->Enabled()) return false;
    if (RunHandler(context.WindowHandler(itemName))) return true;
    if (RunHandler(context.ApplicationHandler(itemName))) return true;
    if (HasOwnAction(*item)) {
        const Variant result = _RuntimeDispatch([&]() -> Variant { return item->_OwnAction(); });
        if (const bool* served = std::get_if<bool>(&result); served && *served) return true;
    }
    const auto command = EditCommandOf(itemName);
    return command && RunEditCommand(*command);
}

// ---------------------------------------------------------------------------------------------
// Display

namespace {

QString ToQString(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QKeySequence KeySequenceOf(const std::string& shortcut) {
    QString text = ToQString(shortcut);
    if (text.startsWith(QLatin1String("Cmd+"))) text = QLatin1String("Ctrl+") + text.mid(4);
    return QKeySequence::fromString(text, QKeySequence::PortableText);
}

using ActionItems = std::vector<std::pair<QAction*, std::weak_ptr<MenuItem>>>;

// Before the menu opens, its actions show the model's enabled state; after it closes, they are all
// enabled again so that every shortcut reaches _ChooseMenuItem, which checks the model itself.
void ConnectEnabling(QMenu* menu, ActionItems actions) {
    QObject::connect(menu, &QMenu::aboutToShow, menu, [actions] {
        PrepareMenus(MenuContext());
        for (const auto& [action, weakItem] : actions)
            if (auto item = weakItem.lock()) action->setEnabled(item->Enabled());
    });
    QObject::connect(menu, &QMenu::aboutToHide, menu, [actions] {
        for (const auto& entry : actions) entry.first->setEnabled(true);
    });
}

QAction* NewChoosingAction(const MenuItem& item, QObject* owner) {
    auto* action = new QAction(ToQString(item.Text()), owner);
    const std::string name = item.Name();
    QObject::connect(action, &QAction::triggered, action, [name] { _ChooseMenuItem(name); });
    return action;
}

QAction* NewItemAction(const MenuItemRef& item, QMainWindow* window, QObject* owner) {
    QAction* action = NewChoosingAction(*item, owner);
    action->setShortcut(KeySequenceOf(item->KeyboardShortcut()));
    action->setShortcutContext(Qt::WindowShortcut);
    window->addAction(action);
    return action;
}

void FillMenu(QMenu* menu, const MenuItem& model, QMainWindow* window, QObject* owner) {
    ActionItems actions;
    for (std::int32_t index = 0; index < model.Count(); ++index) {
        const MenuItemRef item = model.Item(index);
        if (item->Text() == "-") {
            menu->addSeparator();
        } else if (item->Count() > 0) {
            FillMenu(menu->addMenu(ToQString(item->Text())), *item, window, owner);
        } else {
            QAction* action = NewItemAction(item, window, owner);
            menu->addAction(action);
            actions.emplace_back(action, item);
        }
    }
    ConnectEnabling(menu, std::move(actions));
}

// Adds the items below the model that the application serves without a window, in menu order,
// with a separator where the model separates them (a separator item, or another menu).
void AddApplicationCommands(QMenu& menu, const MenuItem& model, const Application& application,
                            ActionItems& actions, bool& separate) {
    for (std::int32_t index = 0; index < model.Count(); ++index) {
        const MenuItemRef item = model.Item(index);
        if (item->Count() > 0) {
            separate = true;
            AddApplicationCommands(menu, *item, application, actions, separate);
            separate = true;
        } else if (item->Text() == "-") {
            separate = true;
        } else if (application._MenuHandler(item->Name()) || HasOwnAction(*item)) {
            if (separate && !menu.isEmpty()) menu.addSeparator();
            separate = false;
            QAction* action = NewChoosingAction(*item, &menu);
            menu.addAction(action);
            actions.emplace_back(action, item);
        }
    }
}

}  // namespace

void _ShowApplicationCommands(QMenu* menu, const Application& application) {
    if (!menu || !application.MenuBar()) return;
    ActionItems actions;
    bool separate = false;
    AddApplicationCommands(*menu, *application.MenuBar(), application, actions, separate);
    ConnectEnabling(menu, std::move(actions));
}

void _ShowMenuBar(QMainWindow* window, const std::shared_ptr<MenuBar>& bar) {
    if (!window) return;
    // Deleting the old bar also deletes its actions, which takes their shortcuts off the window.
    delete window->menuWidget();
    if (!bar) return;
    auto* qtBar = new WindowMenuBar(window);
    for (std::int32_t index = 0; index < bar->Count(); ++index) {
        const MenuItemRef menu = bar->Item(index);
        auto* qtMenu = new BarMenu(ToQString(menu->Text()), qtBar);
        qtBar->addMenu(qtMenu);
        FillMenu(qtMenu, *menu, window, qtBar);
    }
    window->setMenuBar(qtBar);
}
