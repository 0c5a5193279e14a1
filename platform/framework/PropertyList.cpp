/*
 * Writes and reads property lists in the header's byte format. Both directions use one fixed table
 * of known names and their types. A name missing from it can be neither written nor read.
 * PropertyList checks each name before it appends the name, a blank and the big-endian value.
 * Reader walks the bytes once: it takes a name up to the next blank, looks up its type, then takes
 * exactly the value's width. Every failure goes through Malformed, so callers see only
 * InvalidArgumentException.
 */
#include "PropertyList.h"

#include <map>

namespace {

// Built once, on first use, as a function-local static. std::less<> lets find take a string_view
// without building a string.
const std::map<std::string, PropertyType, std::less<>>& PropertyTypes() {
    using enum PropertyType;
    static const std::map<std::string, PropertyType, std::less<>> types{
        // integers
        {"Placement", Integer}, {"Width", Integer}, {"Height", Integer}, {"MinWidth", Integer},
        {"MinHeight", Integer}, {"MaxWidth", Integer}, {"MaxHeight", Integer}, {"Frame", Integer},
        {"MacProcID", Integer}, {"Index", Integer}, {"Left", Integer}, {"Top", Integer},
        {"TabPanelIndex", Integer}, {"TabIndex", Integer}, {"LimitText", Integer},
        {"Alignment", Integer}, {"ButtonStyle", Integer}, {"TextAlign", Integer},
        // colours
        {"BackColor", Color}, {"TextColor", Color},
        // strings
        {"Title", String}, {"Name", String}, {"Format", String}, {"HelpTag", String},
        {"TextFont", String}, {"Text", String}, {"Mask", String}, {"DataSource", String},
        {"DataField", String}, {"InitialParent", String}, {"CueText", String}, {"Caption", String},
        // Booleans
        {"Composite", Boolean}, {"HasBackColor", Boolean}, {"Visible", Boolean},
        {"FullScreen", Boolean}, {"MenuBarVisible", Boolean}, {"CloseButton", Boolean},
        {"Resizeable", Boolean}, {"LiveResize", Boolean}, {"MaximizeButton", Boolean},
        {"MinimizeButton", Boolean}, {"LockLeft", Boolean}, {"LockTop", Boolean},
        {"LockRight", Boolean}, {"LockBottom", Boolean}, {"TabStop", Boolean}, {"Border", Boolean},
        {"Multiline", Boolean}, {"ScrollbarHorizontal", Boolean}, {"ScrollbarVertical", Boolean},
        {"Styled", Boolean}, {"UseFocusRing", Boolean}, {"Enabled", Boolean},
        {"AutoDeactivate", Boolean}, {"HideSelection", Boolean}, {"Bold", Boolean},
        {"Italic", Boolean}, {"Underline", Boolean}, {"ReadOnly", Boolean}, {"AcceptTabs", Boolean},
        {"AutomaticallyCheckSpelling", Boolean}, {"Default", Boolean}, {"Cancel", Boolean},
        {"Password", Boolean}, {"Selectable", Boolean}, {"Transparent", Boolean},
        {"AcceptFocus", Boolean}, {"DoubleBuffer", Boolean}, {"EraseBackground", Boolean},
    };
    return types;
}

// Most significant byte first: 0x01020304 is appended as 01 02 03 04.
void AppendUint32(std::string& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// Always throws.
[[noreturn]] void Malformed(std::string_view what) {
    throw InvalidArgumentException("InvalidArgumentException: malformed property list: " + std::string(what));
}

// Reads the list front to back; every read checks that the bytes are there.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    bool AtEnd() const { return position_ == bytes_.size(); }

    // The name runs from the current position to the next blank, and the blank is consumed. A
    // blank right at the position gives an empty name, which then fails the type lookup. With no
    // blank left, no value can follow.
    std::string_view Name() {
        auto blank = bytes_.find(' ', position_);
        if (blank == std::string_view::npos) Malformed("an entry without a value");
        auto name = bytes_.substr(position_, blank - position_);
        position_ = blank + 1;
        return name;
    }

    // The switch covers every PropertyType, so the final Malformed is reached only for a value
    // outside the enumeration.
    PropertyValue Value(PropertyType type, std::string_view name) {
        switch (type) {
        // The conversion wraps, so FF FF FF FF reads back as -1; this is the inverse of the cast
        // in Integer.
        case PropertyType::Integer: return static_cast<std::int32_t>(Uint32(name));
        case PropertyType::Boolean: return Flag(name);
        case PropertyType::Color: {
            auto rgb = Take(3, name);
            return ::Color{Byte(rgb[0]), Byte(rgb[1]), Byte(rgb[2])};
        }
        case PropertyType::String: {
            // Take rejects a length larger than the bytes left, so a huge length cannot read past
            // the end.
            auto length = Uint32(name);
            return std::string(Take(length, name));
        }
        }
        Malformed(name);
    }

private:
    static std::uint8_t Byte(char c) { return static_cast<std::uint8_t>(c); }

    std::string_view Take(std::size_t count, std::string_view name) {
        // Compares against the bytes remaining rather than position + count, so a count near the
        // maximum cannot overflow the test.
        if (count > bytes_.size() - position_) Malformed(std::string("the value of ") + std::string(name) + " is cut short");
        auto taken = bytes_.substr(position_, count);
        position_ += count;
        return taken;
    }

    std::uint32_t Uint32(std::string_view name) {
        auto raw = Take(4, name);
        std::uint32_t value = 0;
        // Each byte is shifted in from the right: 00 00 01 02 gives 258.
        for (char c : raw) value = (value << 8) | Byte(c);
        return value;
    }

    bool Flag(std::string_view name) {
        auto raw = Byte(Take(1, name)[0]);
        if (raw > 1) Malformed(std::string("the Boolean ") + std::string(name) + " is neither 0 nor 1");
        return raw == 1;
    }

    std::string_view bytes_;
    std::size_t position_ = 0;
};

}  // namespace

bool PropertyTypeOf(std::string_view name, PropertyType& type) {
    auto found = PropertyTypes().find(name);
    if (found == PropertyTypes().end()) return false;
    type = found->second;
    return true;
}

void PropertyList::Name(std::string_view name, PropertyType expected) {
    PropertyType type;
    // Both checks run before anything is appended, so a refused call leaves bytes_ unchanged.
    if (!PropertyTypeOf(name, type)) Malformed("unknown property " + std::string(name));
    if (type != expected) Malformed("property " + std::string(name) + " has another type");
    bytes_.append(name);
    bytes_.push_back(' ');
}

PropertyList& PropertyList::Integer(std::string_view name, std::int32_t value) {
    Name(name, PropertyType::Integer);
    // A negative value is stored in two's complement: -1 is written as FF FF FF FF.
    AppendUint32(bytes_, static_cast<std::uint32_t>(value));
    return *this;
}

PropertyList& PropertyList::Boolean(std::string_view name, bool value) {
    Name(name, PropertyType::Boolean);
    bytes_.push_back(value ? 1 : 0);
    return *this;
}

PropertyList& PropertyList::Colour(std::string_view name, Color value) {
    Name(name, PropertyType::Color);
    bytes_.push_back(static_cast<char>(value.red));
    bytes_.push_back(static_cast<char>(value.green));
    bytes_.push_back(static_cast<char>(value.blue));
    return *this;
}

PropertyList& PropertyList::String(std::string_view name, std::string_view value) {
    Name(name, PropertyType::String);
    AppendUint32(bytes_, static_cast<std::uint32_t>(value.size()));
    bytes_.append(value);
    return *this;
}

// An empty input gives no entries. The loop stops only exactly at the end, so a last entry that is
// cut short raises the exception instead of being dropped.
std::vector<std::pair<std::string, PropertyValue>> DecodePropertyList(std::string_view bytes) {
    std::vector<std::pair<std::string, PropertyValue>> entries;
    Reader reader(bytes);
    while (!reader.AtEnd()) {
        auto name = reader.Name();
        PropertyType type;
        if (!PropertyTypeOf(name, type)) Malformed("unknown property " + std::string(name));
        auto value = reader.Value(type, name);
        entries.emplace_back(std::string(name), std::move(value));
    }
    return entries;
}

void _SetProperties(PropertyTarget& target, std::string_view propertyList) {
    // A name that appears twice in the list is set twice, in list order.
    for (const auto& [name, value] : DecodePropertyList(propertyList)) target._SetProperty(name, value);
}
