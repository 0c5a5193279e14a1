/*
 * Builds the framework's controls on Qt widgets. Control keeps one event handler per event name
 * and stores the properties it does not apply itself. RectControl owns a QWidget and handles
 * position, size, resize locks, focus, font and colour. Each widget class (text area, text field,
 * push button, label, canvas) creates its Qt widget in its constructor and looks property names up
 * in a static setter table, passing unknown names to its base class and finally to Control's
 * store. RuntimeAddEventHandler checks a handler against the event before attaching it, and
 * _RaiseEvent passes the control itself as the first argument.
 */
#include "Controls.h"

#include <algorithm>
#include <optional>
#include <string>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

#include "FrameworkWidgets.h"
#include "SpellCheck.h"
#include "Window.h"

namespace {

// Widget property holding the visibility the program asked for, kept apart from Qt's own
// visibility, which a widget without a parent cannot take yet.
constexpr const char* kShownKey = "frameworkShown";
// Widget property holding the label's text exactly as given, carriage returns included, because
// the QLabel shows a converted copy.
constexpr const char* kLabelTextKey = "frameworkText";

// Passes the view's size explicitly, so text with no terminating null, or with embedded nulls,
// converts whole.
QString ToQt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QColor ToQt(const Color& colour) { return QColor(colour.red, colour.green, colour.blue); }

void SetFontFamily(QWidget& widget, const std::string& family) {
    QFont font = widget.font();
    // "System" stands for the application's default font family; any other name is handed to Qt as
    // it is.
    font.setFamily(family == "System" ? QApplication::font().family() : QString::fromStdString(family));
    widget.setFont(font);
}

template <class Change>
void ChangeFont(QWidget& widget, Change change) {
    QFont font = widget.font();
    change(font);
    widget.setFont(font);
}

// Text sizes are in the same units as control rectangles (pixels), so that a text fits the
// control that the layout gives it whatever the screen's resolution.
void SetTextSize(QWidget& widget, float size) {
    // A zero or negative size leaves the font unchanged; qRound rounds to the nearest pixel, so
    // 11.5 becomes 12.
    if (size > 0) ChangeFont(widget, [size](QFont& font) { font.setPixelSize(qRound(size)); });
}

// Each listed role gets the same colour in every colour group.
void SetColour(QWidget& widget, std::initializer_list<QPalette::ColorRole> roles, const Color& colour) {
    QPalette palette = widget.palette();
    for (auto role : roles) palette.setColor(role, ToQt(colour));
    widget.setPalette(palette);
}

void SetTabStop(QWidget& widget, bool tabStop) {
    // Only the TabFocus bit changes and the other focus bits stay, so a StrongFocus widget with
    // its tab stop turned off can still take focus by a click.
    auto policy = static_cast<int>(widget.focusPolicy());
    widget.setFocusPolicy(static_cast<Qt::FocusPolicy>(tabStop ? policy | Qt::TabFocus : policy & ~Qt::TabFocus));
}

// Shown means a scroll bar appears only when the content overflows; hidden means none, whatever
// the content.
Qt::ScrollBarPolicy ScrollBarPolicy(bool shown) { return shown ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff; }

// The framework class that a control is, whatever class the program derived from it.
const char* FrameworkClassOf(const RectControl& control) {
    // Returns the name of the first of these classes that the control is; any other control counts
    // as a plain RectControl.
    if (dynamic_cast<const TextArea*>(&control)) return TextArea::kClassName;
    if (dynamic_cast<const TextField*>(&control)) return TextField::kClassName;
    if (dynamic_cast<const PushButton*>(&control)) return PushButton::kClassName;
    if (dynamic_cast<const Label*>(&control)) return Label::kClassName;
    if (dynamic_cast<const Canvas*>(&control)) return Canvas::kClassName;
    if (dynamic_cast<const Toolbar*>(&control)) return Toolbar::kClassName;
    return RectControl::kClassName;
}

// A handler's parameter type fits the event's when one derives from the other; the control's own
// class fits its first parameter even when the program has not registered it.
bool TypeFits(const std::string& given, const std::string& expected, const std::string& ownClass) {
    // Either direction of derivation fits, so a handler taking RectControl accepts a PushButton
    // event. An empty ownClass turns the last clause off; CheckHandlerFits passes one only for the
    // first parameter.
    return given == expected || RuntimeClassIsa(given, expected) || RuntimeClassIsa(expected, given) ||
           (!ownClass.empty() && given == ownClass);
}

void CheckHandlerFits(const Control& control, const EventDescription& event, const Delegate& handler) {
    // The parameter count must match exactly. The first parameter is the control itself, because
    // _RaiseEvent puts it there, so the control's own class name also fits it.
    const auto& given = handler.ParameterTypes();
    if (given.size() != event.parameterTypes.size())
        throw InvalidArgumentException("InvalidArgumentException: the handler " + handler.Signature() +
                                       " does not fit the event " + event.name);
    for (std::size_t i = 0; i < given.size(); ++i) {
        if (!TypeFits(given[i], event.parameterTypes[i], i == 0 ? control._ClassName() : ""))
            throw InvalidArgumentException("InvalidArgumentException: the handler " + handler.Signature() +
                                           " does not fit the event " + event.name);
    }
}

// A widget that draws its picture scaled to its own size.
class CanvasWidget : public QWidget {
public:
    void SetImage(QImage image) {
        image_ = std::move(image);
        // Schedules a repaint, so a new picture shows without waiting for a resize.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // A null image paints nothing at all.
        if (image_.isNull()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Drawing into rect() stretches the picture to the widget, ignoring its aspect ratio; the
        // render hint filters the scaling.
        painter.drawImage(rect(), image_);
    }

private:
    QImage image_;
};

// Looks a setter up by property name; false when the class has none for it.
template <class Self>
using SetterTable = std::map<std::string_view, void (*)(Self&, const PropertyValue&)>;

template <class Self>
bool ApplySetter(const SetterTable<Self>& table, Self& self, std::string_view name, const PropertyValue& value) {
    // Returns false on an unknown name, so the caller can pass that property to its base class.
    auto found = table.find(name);
    if (found == table.end()) return false;
    found->second(self, value);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Control

Control::~Control() = default;

void Control::_SetWindow(const std::shared_ptr<::Window>& window) { window_ = window; }

// The base Control has no events, so RuntimeAddEventHandler rejects every event name given for it.
std::vector<EventDescription> Control::_Events() const { return {}; }

void Control::_AttachHandler(const std::string& eventName, DelegateRef handler) {
    // One handler per event name: attaching again replaces the earlier handler.
    handlers_[eventName] = std::move(handler);
}

Variant Control::_RaiseEvent(std::string_view eventName, std::vector<Variant> arguments) {
    auto found = handlers_.find(eventName);
    // When no handler, or a null one, is attached, nothing runs and the result is an empty
    // Variant.
    if (found == handlers_.end() || !found->second) return std::monostate{};
    DelegateRef handler = found->second;
    ObjectRef self = weak_from_this().lock();  // keeps the control alive while its handler runs
    // The control goes first, matching the first parameter type that CheckHandlerFits allowed for.
    arguments.insert(arguments.begin(), Variant(self));
    return _RuntimeDispatch([&] { return handler->Invoke(arguments); });
}

void Control::_SetProperty(std::string_view name, const PropertyValue& value) {
    // Name is the only property Control applies itself; every other one is stored in kept_, a
    // later value replacing an earlier one, and _KeptProperty returns it.
    if (name == "Name")
        Name(ValueAs<std::string>(value, name));
    else
        kept_[std::string(name)] = value;
}

const PropertyValue* Control::_KeptProperty(std::string_view name) const {
    auto found = kept_.find(name);
    // Null when that name was never stored.
    return found == kept_.end() ? nullptr : &found->second;
}

void RuntimeAddEventHandler(const std::shared_ptr<Control>& control, std::string_view eventName,
                            const DelegateRef& handler) {
    // The control's event list is built fresh on each call and searched by exact name.
    auto events = Need(control)._Events();
    auto event = std::find_if(events.begin(), events.end(), [&](const EventDescription& e) { return e.name == eventName; });
    if (event == events.end())
        throw InvalidArgumentException("InvalidArgumentException: " + std::string(control->_ClassName()) +
                                       " has no event " + std::string(eventName));
    // Both checks come before attaching, so a rejected handler leaves any handler attached earlier
    // in place.
    CheckHandlerFits(*control, *event, Need(handler));
    control->_AttachHandler(event->name, handler);
}

// ---------------------------------------------------------------------------------------------
// RectControl

RectControl::RectControl(QWidget* widget) : widget_(widget) {
    // Marks the widget as belonging to a control.
    widget_->setProperty(kControlWidget, true);
}

RectControl::~RectControl() {
    // The widget may be in the middle of delivering one of its own signals or events.
    widget_->blockSignals(true);
    // Signals blocked first, so handlers connected with this control's pointer, such as a push
    // button's clicked, cannot run once the control is gone; hiding takes the widget off screen at
    // once.
    widget_->hide();
    DeleteSoon(widget_);
}

void RectControl::Constructor() {}

std::int32_t RectControl::Left() const { return widget_->x(); }
std::int32_t RectControl::Top() const { return widget_->y(); }
std::int32_t RectControl::Width() const { return widget_->width(); }
std::int32_t RectControl::Height() const { return widget_->height(); }
bool RectControl::Enabled() const { return widget_->isEnabled(); }
void RectControl::Enabled(bool enabled) { widget_->setEnabled(enabled); }

bool RectControl::Visible() const {
    auto shown = widget_->property(kShownKey);
    // Until Visible has been set the property is invalid, and the control counts as visible.
    return !shown.isValid() || shown.toBool();
}

// Remembered on the widget: a control not yet in a window must not show as a window of its own.
void RectControl::Visible(bool visible) {
    widget_->setProperty(kShownKey, visible);
    if (widget_->parentWidget()) widget_->setVisible(visible);
}

// Every rectangular control has an Open event whose one parameter is the control's framework
// class.
std::vector<EventDescription> RectControl::_Events() const { return {{"Open", {FrameworkClassOf(*this)}}}; }

void RectControl::_SetProperty(std::string_view name, const PropertyValue& value) {
    // Built once, on the first call; the lambdas capture nothing, so they convert to the table's
    // function pointers.
    static const SetterTable<RectControl> setters{
        {"Left", [](RectControl& c, const PropertyValue& v) { c.widget_->move(ValueAs<std::int32_t>(v, "Left"), c.Top()); }},
        {"Top", [](RectControl& c, const PropertyValue& v) { c.widget_->move(c.Left(), ValueAs<std::int32_t>(v, "Top")); }},
        {"Width", [](RectControl& c, const PropertyValue& v) { c.widget_->resize(std::max(0, ValueAs<std::int32_t>(v, "Width")), c.Height()); }},
        {"Height", [](RectControl& c, const PropertyValue& v) { c.widget_->resize(c.Width(), std::max(0, ValueAs<std::int32_t>(v, "Height"))); }},
        {"LockLeft", [](RectControl& c, const PropertyValue& v) { c.lockLeft_ = ValueAs<bool>(v, "LockLeft"); }},
        {"LockTop", [](RectControl& c, const PropertyValue& v) { c.lockTop_ = ValueAs<bool>(v, "LockTop"); }},
        {"LockRight", [](RectControl& c, const PropertyValue& v) { c.lockRight_ = ValueAs<bool>(v, "LockRight"); }},
        {"LockBottom", [](RectControl& c, const PropertyValue& v) { c.lockBottom_ = ValueAs<bool>(v, "LockBottom"); }},
        {"Enabled", [](RectControl& c, const PropertyValue& v) { c.Enabled(ValueAs<bool>(v, "Enabled")); }},
        {"Visible", [](RectControl& c, const PropertyValue& v) { c.Visible(ValueAs<bool>(v, "Visible")); }},
        {"HelpTag", [](RectControl& c, const PropertyValue& v) { c.widget_->setToolTip(ToQt(ValueAs<std::string>(v, "HelpTag"))); }},
        {"TabStop", [](RectControl& c, const PropertyValue& v) { SetTabStop(*c.widget_, ValueAs<bool>(v, "TabStop")); }},
        {"AcceptFocus", [](RectControl& c, const PropertyValue& v) {
             // Sets the whole focus policy, so AcceptFocus applied after TabStop replaces the tab
             // bit that TabStop set.
             c.widget_->setFocusPolicy(ValueAs<bool>(v, "AcceptFocus") ? Qt::StrongFocus : Qt::NoFocus); }},
        {"TextFont", [](RectControl& c, const PropertyValue& v) { SetFontFamily(*c.widget_, ValueAs<std::string>(v, "TextFont")); }},
        {"Bold", [](RectControl& c, const PropertyValue& v) {
             // Each font setter changes one attribute, keeping those set before it.
             ChangeFont(*c.widget_, [b = ValueAs<bool>(v, "Bold")](QFont& f) { f.setBold(b); }); }},
        {"Italic", [](RectControl& c, const PropertyValue& v) {
             ChangeFont(*c.widget_, [i = ValueAs<bool>(v, "Italic")](QFont& f) { f.setItalic(i); }); }},
        {"Underline", [](RectControl& c, const PropertyValue& v) {
             ChangeFont(*c.widget_, [u = ValueAs<bool>(v, "Underline")](QFont& f) { f.setUnderline(u); }); }},
        {"TextColor", [](RectControl& c, const PropertyValue& v) {
             // Text is the role edits use for their text, WindowText is the one labels use and
             // ButtonText the one buttons use, so one colour covers all three kinds.
             SetColour(*c.widget_, {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}, ValueAs<Color>(v, "TextColor")); }},
        {"BackColor", [](RectControl& c, const PropertyValue& v) {
             // Base fills edit backgrounds and Window fills the others.
             SetColour(*c.widget_, {QPalette::Base, QPalette::Window}, ValueAs<Color>(v, "BackColor")); }},
    };
    // The toolbar sits in the window's toolbar area; its rectangle is kept, not applied.
    bool rectangle = name == "Left" || name == "Top" || name == "Width" || name == "Height";
    // Width and Height are stored in the kept-property store for a toolbar, so they never resize
    // its widget.
    if (rectangle && dynamic_cast<Toolbar*>(this)) {
        Control::_SetProperty(name, value);
        return;
    }
    // Names that no table knows end up in Control's store, so they are never rejected.
    if (!ApplySetter(setters, *this, name, value)) Control::_SetProperty(name, value);
}

void RectControl::_FollowResize(std::int32_t oldWidth, std::int32_t oldHeight, std::int32_t newWidth,
                                std::int32_t newHeight) {
    // A window growing from 300 to 400 wide gives dx 100. A control at left 20, width 50, locked
    // left and right becomes 150 wide; locked only right it moves to left 120; not locked right it
    // stays put. A width that would go below zero stays at 0.
    QRect frame = widget_->geometry();
    const int dx = newWidth - oldWidth, dy = newHeight - oldHeight;
    if (lockRight_) {
        if (lockLeft_) frame.setWidth(std::max(0, frame.width() + dx));
        else frame.moveLeft(frame.left() + dx);
    }
    if (lockBottom_) {
        if (lockTop_) frame.setHeight(std::max(0, frame.height() + dy));
        else frame.moveTop(frame.top() + dy);
    }
    widget_->setGeometry(frame);
}

// ---------------------------------------------------------------------------------------------
// TextArea

namespace {
// The cast holds because TextArea's constructor always gives RectControl a PlainTextEdit.
QPlainTextEdit& EditOf(const TextArea& area) { return *static_cast<QPlainTextEdit*>(area._Widget()); }

int ClampedPosition(const QPlainTextEdit& edit, std::int64_t position) {
    // characterCount counts a closing paragraph separator, so for "abc" it is 4 and positions run
    // 0 to 3; -5 clamps to 0 and 99 to 3. An empty document gives 0.
    const std::int64_t last = edit.document()->characterCount() - 1;
    return static_cast<int>(std::clamp<std::int64_t>(position, 0, std::max<std::int64_t>(last, 0)));
}

// Pastes, drops and middle-click pastes insert the data's plain text. Qt 6.4's own insert reads the
// first of the data's formats without asking whether there is one, and crashes on clipboard data
// that has none: an empty clipboard, or one whose owner quit before the paste asked it.
// Keeps the text as UTF-8 from one read to the next while it is unchanged: reading a long text
// out of the document is what a click on Speech waits for, and the same text is often spoken again.
class PlainTextEdit : public QPlainTextEdit {
public:
    PlainTextEdit() {
        // Every change to the document drops the cached text, so the next read converts again.
        connect(document(), &QTextDocument::contentsChanged, this, [this] { text_.reset(); });
    }
    const std::string& Utf8Text() {
        if (!text_) text_ = toPlainText().toStdString();
        return *text_;
    }
    // Qt draws the selection of a text area without the keyboard (in an inactive window) in the
    // Inactive colours; hidden, the selection there takes the area's own background and text colours.
    void HideSelection(bool hide) {
        // Nothing happens when the state is unchanged, so turning off something never turned on
        // does not overwrite the area's inactive colours.
        if (hide == hideSelection_) return;
        hideSelection_ = hide;
        if (hide) {
            ApplyHiddenSelection();
            return;
        }
        // Only the two inactive highlight brushes are copied back from the parent's palette, or
        // from the application's, so colours the program set on the area stay.
        const QPalette inherited = parentWidget() ? parentWidget()->palette() : QApplication::palette(this);
        QPalette colours = palette();
        for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
            colours.setBrush(QPalette::Inactive, role, inherited.brush(QPalette::Inactive, role));
        setPalette(colours);
    }

protected:
    void insertFromMimeData(const QMimeData* source) override {
        // Read-only areas and null data take nothing; data without text yields an empty string and
        // is skipped rather than handed to Qt's own insert.
        if (isReadOnly() || !source) return;
        const QString text = source->text();
        if (text.isEmpty()) return;
        insertPlainText(text);
        ensureCursorVisible();
    }
    // The area's own colours may change after its selection was hidden.
    void changeEvent(QEvent* event) override {
        QPlainTextEdit::changeEvent(event);
        // setPalette inside ApplyHiddenSelection raises another PaletteChange; the equality check
        // there ends that loop.
        if (event->type() == QEvent::PaletteChange && hideSelection_) ApplyHiddenSelection();
    }

private:
    void ApplyHiddenSelection() {
        QPalette colours = palette();
        // The inactive selection is painted in the area's background and text colours, so it looks
        // like unselected text.
        colours.setBrush(QPalette::Inactive, QPalette::Highlight, colours.brush(QPalette::Inactive, QPalette::Base));
        colours.setBrush(QPalette::Inactive, QPalette::HighlightedText, colours.brush(QPalette::Inactive, QPalette::Text));
        if (colours != palette()) setPalette(colours);  // equal when called back from that change
    }

    std::optional<std::string> text_;
    bool hideSelection_ = false;
};
}  // namespace

TextArea::TextArea() : RectControl(new PlainTextEdit) {}

// Reads the cached UTF-8 text, converting only after a change.
std::string TextArea::Text() const { return static_cast<PlainTextEdit&>(EditOf(*this)).Utf8Text(); }

void TextArea::Text(std::string_view text) { EditOf(*this).setPlainText(ToQt(text)); }

std::string TextArea::SelText() const {
    QString selected = EditOf(*this).textCursor().selectedText();
    // Qt's selected text separates paragraphs with U+2029; these become line feeds, so callers see
    // ordinary line breaks.
    selected.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
    return selected.toStdString();
}

void TextArea::SelStart(std::int32_t start) {
    auto& edit = EditOf(*this);
    QTextCursor cursor = edit.textCursor();
    // Setting the position without an anchor collapses any selection to a caret there.
    cursor.setPosition(ClampedPosition(edit, start));
    edit.setTextCursor(cursor);
}

void TextArea::SelLength(std::int32_t length) {
    auto& edit = EditOf(*this);
    QTextCursor cursor = edit.textCursor();
    // The length counts from the selection's start, keeping the start and moving the end: start 2
    // and length 3 select 2 to 5, a negative length selects backwards, and the end clamps to the
    // document.
    const int start = cursor.selectionStart();
    cursor.setPosition(start);
    // Adding in 64 bits keeps a start plus a large length from overflowing before the clamp.
    cursor.setPosition(ClampedPosition(edit, std::int64_t(start) + length), QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);
}

void TextArea::_SetProperty(std::string_view name, const PropertyValue& value) {
    static const SetterTable<TextArea> setters{
        {"Text", [](TextArea& c, const PropertyValue& v) { c.Text(ValueAs<std::string>(v, "Text")); }},
        {"ReadOnly", [](TextArea& c, const PropertyValue& v) { EditOf(c).setReadOnly(ValueAs<bool>(v, "ReadOnly")); }},
        {"ScrollbarHorizontal", [](TextArea& c, const PropertyValue& v) {
             EditOf(c).setHorizontalScrollBarPolicy(ScrollBarPolicy(ValueAs<bool>(v, "ScrollbarHorizontal"))); }},
        {"ScrollbarVertical", [](TextArea& c, const PropertyValue& v) {
             EditOf(c).setVerticalScrollBarPolicy(ScrollBarPolicy(ValueAs<bool>(v, "ScrollbarVertical"))); }},
        {"AcceptTabs", [](TextArea& c, const PropertyValue& v) { EditOf(c).setTabChangesFocus(!ValueAs<bool>(v, "AcceptTabs")); }},
        {"AutomaticallyCheckSpelling", [](TextArea& c, const PropertyValue& v) {
             SetSpellChecking(EditOf(c), ValueAs<bool>(v, "AutomaticallyCheckSpelling")); }},
        {"Border", [](TextArea& c, const PropertyValue& v) {
             EditOf(c).setFrameShape(ValueAs<bool>(v, "Border") ? QFrame::StyledPanel : QFrame::NoFrame); }},
        {"HideSelection", [](TextArea& c, const PropertyValue& v) {
             static_cast<PlainTextEdit&>(EditOf(c)).HideSelection(ValueAs<bool>(v, "HideSelection")); }},
    };
    if (!ApplySetter(setters, *this, name, value)) RectControl::_SetProperty(name, value);
}

// ---------------------------------------------------------------------------------------------
// TextField

namespace {
QLineEdit& LineOf(const TextField& field) { return *static_cast<QLineEdit*>(field._Widget()); }
}  // namespace

TextField::TextField() : RectControl(new QLineEdit) {}

// Converts Qt's UTF-16 text to UTF-8.
std::string TextField::Text() const { return LineOf(*this).text().toStdString(); }
void TextField::Text(std::string_view text) { LineOf(*this).setText(ToQt(text)); }
bool TextField::ReadOnly() const { return LineOf(*this).isReadOnly(); }

void TextField::TextSize(float size) {
    // The size is remembered even when it is not positive and the font stays unchanged.
    textSize_ = size;
    SetTextSize(*widget_, size);
}

void TextField::_SetProperty(std::string_view name, const PropertyValue& value) {
    static const SetterTable<TextField> setters{
        {"Text", [](TextField& c, const PropertyValue& v) { c.Text(ValueAs<std::string>(v, "Text")); }},
        {"ReadOnly", [](TextField& c, const PropertyValue& v) { LineOf(c).setReadOnly(ValueAs<bool>(v, "ReadOnly")); }},
        {"Password", [](TextField& c, const PropertyValue& v) {
             LineOf(c).setEchoMode(ValueAs<bool>(v, "Password") ? QLineEdit::Password : QLineEdit::Normal); }},
        {"CueText", [](TextField& c, const PropertyValue& v) { LineOf(c).setPlaceholderText(ToQt(ValueAs<std::string>(v, "CueText"))); }},
        {"Border", [](TextField& c, const PropertyValue& v) { LineOf(c).setFrame(ValueAs<bool>(v, "Border")); }},
        {"LimitText", [](TextField& c, const PropertyValue& v) {
             auto limit = ValueAs<std::int32_t>(v, "LimitText");
             // Zero or a negative limit means no limit, which QLineEdit expresses as its default
             // maximum, 32767.
             LineOf(c).setMaxLength(limit > 0 ? limit : 32767); }},
    };
    if (!ApplySetter(setters, *this, name, value)) RectControl::_SetProperty(name, value);
}

// ---------------------------------------------------------------------------------------------
// PushButton

namespace {
QPushButton& ButtonOf(const PushButton& button) { return *static_cast<QPushButton*>(button._Widget()); }
}  // namespace

PushButton::PushButton() : RectControl(new QPushButton) {
    // A button without auto-default does not become the default just by taking focus, so Enter
    // presses only the button whose Default property is set.
    ButtonOf(*this).setAutoDefault(false);
    // The connection has no context object and holds this as a raw pointer; the destructor's
    // blocking of signals keeps it from firing after the control is gone.
    QObject::connect(&ButtonOf(*this), &QPushButton::clicked, [this] { _RaiseEvent("Action"); });
}

std::string PushButton::Caption() const { return ButtonOf(*this).text().toStdString(); }
void PushButton::Caption(std::string_view caption) { ButtonOf(*this).setText(ToQt(caption)); }
// Goes through Qt's click, so clicked fires and the Action event is raised as for a click by the
// user.
void PushButton::Push() { ButtonOf(*this).click(); }

std::vector<EventDescription> PushButton::_Events() const {
    auto events = RectControl::_Events();
    // Action adds one parameter, typed as PushButton, to the inherited Open event.
    events.push_back({"Action", {kClassName}});
    return events;
}

void PushButton::_SetProperty(std::string_view name, const PropertyValue& value) {
    static const SetterTable<PushButton> setters{
        {"Caption", [](PushButton& c, const PropertyValue& v) { c.Caption(ValueAs<std::string>(v, "Caption")); }},
        {"Default", [](PushButton& c, const PropertyValue& v) { ButtonOf(c).setDefault(ValueAs<bool>(v, "Default")); }},
    };
    if (!ApplySetter(setters, *this, name, value)) RectControl::_SetProperty(name, value);
}

// ---------------------------------------------------------------------------------------------
// Label

namespace {
QLabel& LabelOf(const Label& label) { return *static_cast<QLabel*>(label._Widget()); }

QString WithLineFeeds(std::string_view text) {
    QString shown = ToQt(text);
    // CRLF is replaced first, so "a\r\nb\rc" shows as "a\nb\nc"; in the other order a CRLF would
    // become two line breaks.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar(u'\r'), QChar(u'\n'));
    return shown;
}
}  // namespace

Label::Label() : RectControl(new QLabel) {
    // Plain text format makes any markup show literally instead of being rendered.
    LabelOf(*this).setTextFormat(Qt::PlainText);
    LabelOf(*this).setAlignment(Qt::AlignLeft | Qt::AlignTop);
    widget_->setProperty(kPassiveWidget, true);
}

// Returns the stored original, carriage returns intact, rather than the converted copy on display.
std::string Label::Text() const { return widget_->property(kLabelTextKey).toString().toStdString(); }

void Label::Text(std::string_view text) {
    widget_->setProperty(kLabelTextKey, ToQt(text));
    LabelOf(*this).setText(WithLineFeeds(text));
}

void Label::TextSize(float size) {
    textSize_ = size;
    SetTextSize(*widget_, size);
}

void Label::_SetProperty(std::string_view name, const PropertyValue& value) {
    static const SetterTable<Label> setters{
        {"Text", [](Label& c, const PropertyValue& v) { c.Text(ValueAs<std::string>(v, "Text")); }},
        {"Multiline", [](Label& c, const PropertyValue& v) { LabelOf(c).setWordWrap(ValueAs<bool>(v, "Multiline")); }},
        {"Selectable", [](Label& c, const PropertyValue& v) {
             bool selectable = ValueAs<bool>(v, "Selectable");
             LabelOf(c).setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
             // The passive mark is the opposite of selectable: a label the mouse can select no
             // longer carries it.
             c.widget_->setProperty(kPassiveWidget, !selectable); }},
    };
    if (!ApplySetter(setters, *this, name, value)) RectControl::_SetProperty(name, value);
}

// ---------------------------------------------------------------------------------------------
// Canvas

Canvas::Canvas() : RectControl(new CanvasWidget) { widget_->setProperty(kPassiveWidget, true); }

// A null picture clears the canvas, which then paints nothing.
void Canvas::Backdrop(PictureRef picture) {
    backdrop_ = std::move(picture);
    static_cast<CanvasWidget*>(widget_)->SetImage(backdrop_ ? backdrop_->Image() : QImage());
}
