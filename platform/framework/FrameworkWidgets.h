// Private to the framework: what its window and control widgets tell each other.
#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QWidget>

// Widget property marking a control's widget that takes no mouse press of its own (labels,
// canvases): a press on it is the window's MouseDown.
inline constexpr const char* kPassiveWidget = "frameworkPassive";
// Widget property marking the widget of a control, so that the window hands it back to the
// control instead of deleting it with itself.
inline constexpr const char* kControlWidget = "frameworkControl";

// Deletes the object once control returns to the event loop: a window or control may be released
// from inside one of its own widget's events.
inline void DeleteSoon(QObject* object) {
    if (!object) return;
    if (QCoreApplication::instance())
        object->deleteLater();
    else
        delete object;
}

#include <string>
#include <string_view>

#include "PropertyList.h"

// The value of a property as the type the property has; another type is a malformed argument.
template <class T>
const T& ValueAs(const PropertyValue& value, std::string_view name) {
    if (auto typed = std::get_if<T>(&value)) return *typed;
    throw InvalidArgumentException("InvalidArgumentException: the value of " + std::string(name) +
                                   " has another type");
}
