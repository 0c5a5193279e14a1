#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QToolBar>
#include <QFont>
#include <QToolButton>

#include "Controls.h"
#include "FrameworkWidgets.h"

namespace {
constexpr std::int32_t kSeparatorStyle = 1;
constexpr std::int32_t kDropDownStyle = 3;
constexpr std::int32_t kFlexibleSpaceStyle = 6;

QString ToQt(const std::string& text) { return QString::fromStdString(text); }
// The text as written: no "&" mnemonic.
QString Literal(const std::string& text) { return ToQt(text).replace(u'&', QStringLiteral("&&")); }
}  // namespace

// The Qt side of an appended item: its action in the toolbar and its drop-down menu.
struct ToolItem::Private {
    std::weak_ptr<Toolbar> toolbar;
    QPointer<QToolBar> bar;
    QPointer<QAction> action;
    QPointer<QMenu> menu;

    ~Private() { DeleteSoon(menu); }
};

namespace {

std::int32_t StyleOf(const ToolItem& item) {
    auto button = dynamic_cast<const ToolButton*>(&item);
    return button ? button->Style() : 0;
}

QToolButton* ButtonWidget(const ToolItem::Private& qt) {
    return qt.bar && qt.action ? qobject_cast<QToolButton*>(qt.bar->widgetForAction(qt.action)) : nullptr;
}

// Shows the item's caption, help text, state and icon on its action.
void Refresh(ToolItem& item) {
    if (!item.d_ || !item.d_->action) return;
    QAction& action = *item.d_->action;
    action.setEnabled(item.Enabled());
    if (StyleOf(item) == kSeparatorStyle || StyleOf(item) == kFlexibleSpaceStyle) return;
    action.setText(ToQt(item.Caption()));
    action.setToolTip(ToQt(item.HelpTag()));
    if (auto button = dynamic_cast<ToolButton*>(&item))
        action.setIcon(button->Icon() ? QIcon(QPixmap::fromImage(button->Icon()->Image())) : QIcon());
}

// A menu of the entries below the model item, each shown with its text as written (entries are
// data such as voice names: "-" is no separator, "&" no mnemonic); choosing an entry raises
// DropDownMenuAction.
void FillMenu(QMenu& menu, const MenuItem& model, const std::weak_ptr<Toolbar>& toolbar,
              const std::weak_ptr<ToolItem>& item) {
    for (std::int32_t i = 0; i < model.Count(); ++i) {
        MenuItemRef entry = model.Item(i);
        if (!entry) continue;
        if (entry->Count() > 0) {
            FillMenu(*menu.addMenu(Literal(entry->Text())), *entry, toolbar, item);
        } else {
            QAction* action = menu.addAction(Literal(entry->Text()));
            action->setEnabled(entry->Enabled());
            std::weak_ptr<MenuItem> chosen = entry;
            QObject::connect(action, &QAction::triggered, action, [toolbar, item, chosen] {
                auto owner = toolbar.lock();
                auto clicked = item.lock();
                auto choice = chosen.lock();
                if (owner && clicked && choice) owner->_ChooseFromMenu(clicked, choice);
            });
        }
    }
}

void BuildMenu(ToolButton& button) {
    auto& qt = *button.d_;
    DeleteSoon(qt.menu);
    qt.menu = nullptr;
    QToolButton* widget = ButtonWidget(qt);
    if (!widget) return;
    if (button.DropDownMenu()) {
        // The Qt menu is filled as it first opens, so a long menu costs nothing before that.
        qt.menu = new QMenu;
        std::weak_ptr<MenuItem> model = button.DropDownMenu();
        std::weak_ptr<ToolItem> item = std::static_pointer_cast<ToolItem>(button.weak_from_this().lock());
        QObject::connect(
            qt.menu, &QMenu::aboutToShow, qt.menu,
            [menu = qt.menu.data(), model, toolbar = qt.toolbar, item] {
                if (auto entries = model.lock()) FillMenu(*menu, *entries, toolbar, item);
            },
            Qt::SingleShotConnection);
    }
    widget->setMenu(qt.menu);
    widget->setPopupMode(button.Style() == kDropDownStyle ? QToolButton::InstantPopup : QToolButton::MenuButtonPopup);
}

// Qt shows a button's caption as its tooltip when it has none: an item without a help text shows
// no tooltip.
class NoTooltipWithoutHelpTag : public QObject {
public:
    NoTooltipWithoutHelpTag(QWidget* button, std::weak_ptr<ToolItem> item) : QObject(button), item_(std::move(item)) {
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::ToolTip) return false;
        auto item = item_.lock();
        return !item || item->HelpTag().empty();
    }

private:
    std::weak_ptr<ToolItem> item_;
};

// Makes the item's action in the toolbar, before the given action (nullptr: at the end).
QAction* MakeAction(QToolBar& bar, ToolItem& item, QAction* before) {
    const auto style = StyleOf(item);
    if (style == kSeparatorStyle) return bar.insertSeparator(before);
    if (style == kFlexibleSpaceStyle) {
        auto spacer = new QWidget;
        spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        return bar.insertWidget(before, spacer);
    }
    auto action = new QAction(&bar);
    bar.insertAction(before, action);
    std::weak_ptr<Toolbar> toolbar = item.d_->toolbar;
    std::weak_ptr<ToolItem> clicked = std::static_pointer_cast<ToolItem>(item.weak_from_this().lock());
    QObject::connect(action, &QAction::triggered, action, [toolbar, clicked] {
        auto owner = toolbar.lock();
        auto target = clicked.lock();
        if (owner && target) owner->_Click(target);
    });
    if (QWidget* button = bar.widgetForAction(action)) new NoTooltipWithoutHelpTag(button, clicked);
    return action;
}

void BuildItem(ToolItem& item, QAction* before) {
    item.d_->action = MakeAction(*item.d_->bar, item, before);
    Refresh(item);
    if (auto button = dynamic_cast<ToolButton*>(&item); button && button->DropDownMenu()) BuildMenu(*button);
}

// A new style needs another kind of action: the old one is replaced in place.
void Rebuild(ToolItem& item) {
    auto& qt = *item.d_;
    if (!qt.bar || !qt.action) return;
    auto actions = qt.bar->actions();
    auto next = actions.indexOf(qt.action.data()) + 1;
    QAction* before = next < actions.size() ? actions[next] : nullptr;
    qt.bar->removeAction(qt.action);
    DeleteSoon(qt.action);
    BuildItem(item, before);
}

QToolBar& BarOf(const Toolbar& toolbar) { return *static_cast<QToolBar*>(toolbar._Widget()); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// ToolItem, ToolButton

ToolItem::ToolItem() = default;
ToolItem::~ToolItem() = default;

void ToolItem::Enabled(bool enabled) {
    enabled_ = enabled;
    Refresh(*this);
}

void ToolItem::Caption(std::string caption) {
    caption_ = std::move(caption);
    Refresh(*this);
}

void ToolItem::HelpTag(std::string helpTag) {
    helpTag_ = std::move(helpTag);
    Refresh(*this);
}

void ToolButton::Style(std::int32_t style) {
    if (style == style_) return;
    style_ = style;
    if (d_) Rebuild(*this);
}

void ToolButton::Icon(PictureRef icon) {
    icon_ = std::move(icon);
    Refresh(*this);
}

void ToolButton::DropDownMenu(MenuItemRef menu) {
    dropDownMenu_ = std::move(menu);
    if (d_) BuildMenu(*this);
}

// ---------------------------------------------------------------------------------------------
// Toolbar

Toolbar::Toolbar() : RectControl(new QToolBar) {
    auto& bar = BarOf(*this);
    bar.setMovable(false);
    bar.setFloatable(false);
    // The toolbar lives as long as its window: Qt's right-click menu on a window's bars offers no
    // item that would hide it.
    bar.toggleViewAction()->setVisible(false);
    bar.setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Small captions and icons, as toolbars have them, so that a small window shows every item
    // rather than an overflow arrow.
    bar.setIconSize(QSize(24, 24));
    QFont captions = bar.font();
    captions.setPointSizeF(captions.pointSizeF() * 0.8);
    bar.setFont(captions);
}

Toolbar::~Toolbar() {
    for (auto& item : items_)
        if (item) item->d_.reset();
}

void Toolbar::Append(ToolItemRef item) {
    Need(item);
    items_.push_back(item);
    item->d_ = std::make_unique<ToolItem::Private>();
    item->d_->toolbar = std::static_pointer_cast<Toolbar>(weak_from_this().lock());
    item->d_->bar = &BarOf(*this);
    BuildItem(*item, nullptr);
}

ToolItemRef Toolbar::Item(std::int32_t index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return items_[static_cast<std::size_t>(index)];
}

std::vector<EventDescription> Toolbar::_Events() const {
    auto events = RectControl::_Events();
    events.push_back({"Action", {kClassName, ToolItem::kClassName}});
    events.push_back({"DropDownMenuAction", {kClassName, ToolItem::kClassName, MenuItem::kClassName}});
    return events;
}

void Toolbar::_Click(const ToolItemRef& item) { _RaiseEvent("Action", {Variant(ObjectRef(item))}); }

void Toolbar::_ChooseFromMenu(const ToolItemRef& item, const MenuItemRef& entry) {
    _RaiseEvent("DropDownMenuAction", {Variant(ObjectRef(item)), Variant(ObjectRef(entry))});
}
