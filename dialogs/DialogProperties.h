// What the dialogs' construction shares: common property-list entries and the making of a control.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Controls.h"
#include "PropertyList.h"
#include "Window.h"

namespace dialogs {

constexpr Color kWhite{0xFF, 0xFF, 0xFF};
constexpr Color kBlack{0x00, 0x00, 0x00};
constexpr std::int32_t kNoIndex = INT32_MIN;

// A fixed-size window without a close box; frame is the framework's frame type.
inline PropertyList FixedWindowProperties(std::int32_t width, std::int32_t height, std::int32_t frame) {
    PropertyList list;
    list.Integer("Placement", 0).Integer("Width", width).Integer("Height", height)
        .Integer("MinWidth", 64).Integer("MinHeight", 64)
        .Integer("MaxWidth", 32000).Integer("MaxHeight", 32000)
        .Integer("Frame", frame).Boolean("Composite", false).Boolean("HasBackColor", false)
        .Colour("BackColor", kWhite).Boolean("Visible", true).Boolean("FullScreen", false)
        .Boolean("MenuBarVisible", true).Boolean("CloseButton", false)
        .Boolean("Resizeable", false).Boolean("LiveResize", false)
        .Boolean("MaximizeButton", false).Boolean("MinimizeButton", true)
        .Integer("MacProcID", 0);
    return list;
}

// The entries every control's list starts with: name, index, rectangle, no edge locks.
inline PropertyList ControlProperties(std::string_view name, std::int32_t left, std::int32_t top,
                                      std::int32_t width, std::int32_t height, std::int32_t tabIndex) {
    PropertyList list;
    list.String("Name", name).Integer("Index", kNoIndex)
        .Integer("Left", left).Integer("Top", top).Integer("Width", width).Integer("Height", height)
        .Boolean("LockLeft", false).Boolean("LockTop", false)
        .Boolean("LockRight", false).Boolean("LockBottom", false)
        .Integer("TabPanelIndex", 0).Integer("TabIndex", tabIndex);
    return list;
}

// A new control of the class, belonging to the window, constructed and added under its name.
template <class T>
void AddNewControl(Window& window, std::string name) {
    auto control = window.__New<T>();
    control->Constructor();
    window._AddControl(std::move(name), control);
}

}  // namespace dialogs
