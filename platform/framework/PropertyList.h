// Property lists: the design-time properties of a window or control, as a run of entries with no
// count, separator or end mark. Each entry is the property's name in ASCII, one blank (0x20),
// then the value, most significant byte first; the value's width follows from the property's type:
// a 32-bit integer in 4 bytes, a Boolean in 1 byte, a colour in 3 bytes (red, green, blue), a
// string as a 4-byte length and that many bytes of UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "Runtime.h"

struct Color {
    std::uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const Color&) const = default;
};

using PropertyValue = std::variant<std::int32_t, bool, Color, std::string>;

enum class PropertyType { Integer, Boolean, Color, String };

// The type of a known property name; false when the name is unknown.
bool PropertyTypeOf(std::string_view name, PropertyType& type);

// Builds a property list in the byte format.
class PropertyList {
public:
    PropertyList& Integer(std::string_view name, std::int32_t value);
    PropertyList& Boolean(std::string_view name, bool value);
    PropertyList& Colour(std::string_view name, Color value);
    PropertyList& String(std::string_view name, std::string_view value);
    const std::string& Bytes() const { return bytes_; }
    operator std::string_view() const { return bytes_; }

private:
    void Name(std::string_view name, PropertyType expected);
    std::string bytes_;
};

// Reads a list into its entries, in order. An unknown property name, a value of the wrong width
// or a truncated entry raises InvalidArgumentException; nothing is read past the end.
std::vector<std::pair<std::string, PropertyValue>> DecodePropertyList(std::string_view bytes);

// Anything that _SetProperties can set properties on: windows and controls.
class PropertyTarget {
public:
    virtual ~PropertyTarget() = default;
    // Sets one property. Names that have no meaning for the object are kept, not refused.
    virtual void _SetProperty(std::string_view name, const PropertyValue& value) = 0;
};

// Decodes the list and sets each property on the target in the list's order. The whole list is
// decoded before the first property is set, so a malformed list changes nothing.
void _SetProperties(PropertyTarget& target, std::string_view propertyList);
