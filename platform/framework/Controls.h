// Controls of a window: TextArea, TextField, PushButton, Label, Canvas, and the Toolbar with its
// items. Each control wraps one Qt widget; its events are attached with RuntimeAddEventHandler.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Menu.h"
#include "Picture.h"
#include "PropertyList.h"
#include "Runtime.h"

class QWidget;
class Window;

// An event a control can raise, with the parameter types its handlers receive.
struct EventDescription {
    std::string name;
    std::vector<std::string> parameterTypes;  // e.g. {"Toolbar", "ToolItem"}
};

class Control : public Object, public PropertyTarget {
    FRAMEWORK_CLASS("Control")
public:
    ~Control() override;
    const std::string& Name() const { return name_; }
    void Name(std::string name) { name_ = std::move(name); }
    std::shared_ptr<::Window> Window() const { return window_.lock(); }
    void _SetWindow(const std::shared_ptr<::Window>& window);

    // The events this control can raise.
    virtual std::vector<EventDescription> _Events() const;
    // Attaches a handler; RuntimeAddEventHandler checks the signature first.
    void _AttachHandler(const std::string& eventName, DelegateRef handler);
    // Raises the event through the framework's dispatch with the given arguments (the control
    // itself comes first and is added here); gives the handler's result, nil when none is attached.
    Variant _RaiseEvent(std::string_view eventName, std::vector<Variant> arguments = {});

    void _SetProperty(std::string_view name, const PropertyValue& value) override;
    const PropertyValue* _KeptProperty(std::string_view name) const;

protected:
    std::map<std::string, PropertyValue, std::less<>> kept_;

private:
    std::string name_;
    std::weak_ptr<::Window> window_;
    std::map<std::string, DelegateRef, std::less<>> handlers_;
};

// Attaches the delegate to the control's event. An unknown event, or a delegate whose signature
// does not fit the event (other arity, or a type unrelated to the event's), raises
// InvalidArgumentException.
void RuntimeAddEventHandler(const std::shared_ptr<Control>& control, std::string_view eventName,
                            const DelegateRef& handler);

// A control with a rectangle in the window's content area, on a Qt widget.
class RectControl : public Control {
    FRAMEWORK_CLASS("RectControl")
public:
    ~RectControl() override;
    // The framework's default set-up of a control.
    virtual void Constructor();

    std::int32_t Left() const;
    std::int32_t Top() const;
    std::int32_t Width() const;
    std::int32_t Height() const;
    bool Enabled() const;
    void Enabled(bool enabled);
    bool Visible() const;
    void Visible(bool visible);
    std::vector<EventDescription> _Events() const override;  // Open
    void _SetProperty(std::string_view name, const PropertyValue& value) override;

    QWidget* _Widget() const { return widget_; }
    // Keeps the control's edges locked to the content area's when the window resizes.
    void _FollowResize(std::int32_t oldWidth, std::int32_t oldHeight, std::int32_t newWidth,
                       std::int32_t newHeight);

protected:
    explicit RectControl(QWidget* widget);
    QWidget* widget_;  // owned by the window's content area once added; deleted with the control

private:
    bool lockLeft_ = false, lockTop_ = false, lockRight_ = false, lockBottom_ = false;
};

// A multi-line plain-text area.
class TextArea : public RectControl {
    FRAMEWORK_CLASS("TextArea")
public:
    TextArea();
    std::string Text() const;
    void Text(std::string_view text);
    // The selected text, "" when nothing is selected; line breaks as "\n".
    std::string SelText() const;
    void SelStart(std::int32_t start);
    void SelLength(std::int32_t length);
    std::uint8_t TextUnit() const { return textUnit_; }
    void TextUnit(std::uint8_t unit) { textUnit_ = unit; }
    void _SetProperty(std::string_view name, const PropertyValue& value) override;

private:
    std::uint8_t textUnit_ = 0;
};

// A single-line text field.
class TextField : public RectControl {
    FRAMEWORK_CLASS("TextField")
public:
    TextField();
    std::string Text() const;
    void Text(std::string_view text);
    bool ReadOnly() const;
    float TextSize() const { return textSize_; }
    void TextSize(float size);
    std::uint8_t TextUnit() const { return textUnit_; }
    void TextUnit(std::uint8_t unit) { textUnit_ = unit; }
    void _SetProperty(std::string_view name, const PropertyValue& value) override;

private:
    float textSize_ = 0;
    std::uint8_t textUnit_ = 0;
};

// A push button; raises Action when clicked.
class PushButton : public RectControl {
    FRAMEWORK_CLASS("PushButton")
public:
    PushButton();
    std::string Caption() const;
    void Caption(std::string_view caption);
    std::uint8_t TextUnit() const { return textUnit_; }
    void TextUnit(std::uint8_t unit) { textUnit_ = unit; }
    // Clicks the button as the user would.
    void Push();
    std::vector<EventDescription> _Events() const override;  // Open, Action
    void _SetProperty(std::string_view name, const PropertyValue& value) override;

private:
    std::uint8_t textUnit_ = 0;
};

// A static text; a carriage return (or line feed) in the text breaks the line.
class Label : public RectControl {
    FRAMEWORK_CLASS("Label")
public:
    Label();
    std::string Text() const;
    void Text(std::string_view text);
    float TextSize() const { return textSize_; }
    void TextSize(float size);
    std::uint8_t TextUnit() const { return textUnit_; }
    void TextUnit(std::uint8_t unit) { textUnit_ = unit; }
    void _SetProperty(std::string_view name, const PropertyValue& value) override;

private:
    float textSize_ = 0;
    std::uint8_t textUnit_ = 0;
};

// A drawing area; its Backdrop is drawn scaled to the control's size.
class Canvas : public RectControl {
    FRAMEWORK_CLASS("Canvas")
public:
    Canvas();
    PictureRef Backdrop() const { return backdrop_; }
    void Backdrop(PictureRef picture);

private:
    PictureRef backdrop_;
};

// An item of a toolbar.
class ToolItem : public Object {
    FRAMEWORK_CLASS("ToolItem")
public:
    // Out of line, where Private is complete, so that items can be made outside the framework.
    ToolItem();
    ~ToolItem() override;
    const std::string& Name() const { return name_; }
    void Name(std::string name) { name_ = std::move(name); }
    bool Enabled() const { return enabled_; }
    void Enabled(bool enabled);
    const std::string& Caption() const { return caption_; }
    void Caption(std::string caption);
    const std::string& HelpTag() const { return helpTag_; }
    void HelpTag(std::string helpTag);

    struct Private;
    std::unique_ptr<Private> d_;  // the item's Qt side, made when it is appended

protected:
    std::string name_;
    bool enabled_ = true;
    std::string caption_;
    std::string helpTag_;
};
using ToolItemRef = std::shared_ptr<ToolItem>;

// A toolbar button. Style 0: push button; 1: separator; 3: button whose menu drops down on click;
// 6: flexible space (nothing shown; pushes the items after it to the far edge).
class ToolButton : public ToolItem {
    FRAMEWORK_CLASS("ToolButton")
public:
    std::int32_t Style() const { return style_; }
    void Style(std::int32_t style);
    PictureRef Icon() const { return icon_; }
    void Icon(PictureRef icon);
    MenuItemRef DropDownMenu() const { return dropDownMenu_; }
    // The button drops down the children of that menu item.
    void DropDownMenu(MenuItemRef menu);

private:
    std::int32_t style_ = 0;
    PictureRef icon_;
    MenuItemRef dropDownMenu_;
};
using ToolButtonRef = std::shared_ptr<ToolButton>;

// The window's toolbar; it sits at the window's top whatever its Left/Top. Events: Open,
// Action (the clicked item), DropDownMenuAction (the item and the chosen menu item).
class Toolbar : public RectControl {
    FRAMEWORK_CLASS("Toolbar")
public:
    Toolbar();
    ~Toolbar() override;
    void Append(ToolItemRef item);
    std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
    // The item at the index, or nil.
    ToolItemRef Item(std::int32_t index) const;
    std::vector<EventDescription> _Events() const override;
    // Clicks the item, or chooses an entry of its drop-down menu, as the user would.
    void _Click(const ToolItemRef& item);
    void _ChooseFromMenu(const ToolItemRef& item, const MenuItemRef& entry);

private:
    std::vector<ToolItemRef> items_;
};
