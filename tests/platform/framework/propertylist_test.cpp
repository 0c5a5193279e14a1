// Property lists: the byte format both ways, and malformed lists refused without any change.
#include <gtest/gtest.h>

#include "Controls.h"
#include "PropertyList.h"

namespace {

// Each integer is cast to char, so values above 127 keep their bit pattern. For example, {0, 0, 1,
// 0x54} gives the four bytes of 340.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int value : values) bytes.push_back(static_cast<char>(value));
    return bytes;
}

// One row: a builder holding one property, the bytes it must produce, and the value that decoding
// those bytes must give.
struct EncodingCase {
    const char* what;
    PropertyList list;
    std::string bytes;
    PropertyValue value;
};

TEST(PropertyListTest, EncodesAndDecodesEachTypeBigEndian) {
    // Each entry is the name, one blank, then the value. An integer takes four big-endian bytes,
    // so -98 is FF FF FF 9E. A Boolean takes one byte and a colour three bytes in the given order.
    // A string takes a four-byte big-endian byte count and then its bytes, so "é日" counts 5 UTF-8
    // bytes.
    const EncodingCase cases[] = {
        {"positive integer", PropertyList().Integer("Width", 340), "Width " + Bytes({0, 0, 1, 0x54}), std::int32_t(340)},
        {"smallest integer", PropertyList().Integer("Index", INT32_MIN), "Index " + Bytes({0x80, 0, 0, 0}), INT32_MIN},
        {"negative integer", PropertyList().Integer("Top", -98), "Top " + Bytes({0xFF, 0xFF, 0xFF, 0x9E}), std::int32_t(-98)},
        {"true", PropertyList().Boolean("Visible", true), "Visible " + Bytes({1}), true},
        {"false", PropertyList().Boolean("LockLeft", false), "LockLeft " + Bytes({0}), false},
        {"white", PropertyList().Colour("BackColor", {0xFF, 0xFF, 0xFF}), "BackColor " + Bytes({0xFF, 0xFF, 0xFF}),
         Color{0xFF, 0xFF, 0xFF}},
        {"colour order", PropertyList().Colour("TextColor", {1, 2, 3}), "TextColor " + Bytes({1, 2, 3}), Color{1, 2, 3}},
        {"empty string", PropertyList().String("HelpTag", ""), "HelpTag " + Bytes({0, 0, 0, 0}), std::string()},
        {"string", PropertyList().String("Title", "Quoravellian"), "Title " + Bytes({0, 0, 0, 12}) + "Quoravellian",
         std::string("Quoravellian")},
        {"multi-byte string", PropertyList().String("Text", "é日"), "Text " + Bytes({0, 0, 0, 5}) + "é日",
         std::string("é日")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.list.Bytes(), c.bytes) << c.what;
        // Decoding the expected bytes rather than the builder's output tests the decoder on its
        // own.
        auto entries = DecodePropertyList(c.bytes);
        ASSERT_EQ(entries.size(), 1u) << c.what;
        EXPECT_EQ(entries[0].second, c.value) << c.what;
    }
}

TEST(PropertyListTest, DecodesAWholeListInOrder) {
    auto list = PropertyList().String("Name", "EditField1").Integer("Index", INT32_MIN).Boolean("Bold", true)
                    .String("Format", "").Integer("Left", 0);
    // Entries must come back in the order they were added. An empty string and a zero integer
    // still count as entries.
    auto entries = DecodePropertyList(list);
    std::vector<std::string> names;
    for (const auto& entry : entries) names.push_back(entry.first);
    EXPECT_EQ(names, (std::vector<std::string>{"Name", "Index", "Bold", "Format", "Left"}));
    EXPECT_EQ(entries[3].second, PropertyValue(std::string()));
    EXPECT_EQ(entries[4].second, PropertyValue(std::int32_t(0)));
}

TEST(PropertyListTest, RefusesMalformedListsWithoutReadingPastTheEnd) {
    // Each list is wrong at one point. A length of 0xFFFFFFFF, and a length longer than what
    // follows, must both throw instead of reading beyond the bytes.
    const std::pair<const char*, std::string> cases[] = {
        {"unknown name", "Colour " + Bytes({0, 0, 0})},
        {"no blank", "Width"},
        {"no value", "Width "},
        {"integer cut short", "Width " + Bytes({0, 0, 1})},
        {"colour cut short", "BackColor " + Bytes({0xFF, 0xFF})},
        {"string longer than the list", "Title " + Bytes({0, 0, 0, 5}) + "abc"},
        {"huge string length", "Title " + Bytes({0xFF, 0xFF, 0xFF, 0xFF}) + "abc"},
        {"Boolean neither 0 nor 1", "Visible " + Bytes({2})},
        {"good entry, then a cut one", PropertyList().Boolean("Bold", true).Bytes() + "Text " + Bytes({0, 0})},
    };
    // The last case shows that a good first entry does not keep the decoder from throwing on a cut
    // one after it.
    for (const auto& [what, bytes] : cases)
        EXPECT_THROW(DecodePropertyList(bytes), InvalidArgumentException) << what;
    // An empty list is not malformed: it decodes to no entries.
    EXPECT_TRUE(DecodePropertyList("").empty());
}

TEST(PropertyListTest, TheBuilderRefusesUnknownNamesAndWrongTypes) {
    PropertyList list;
    // Each call pairs a name with the wrong type, or uses an unknown name. The list stays empty,
    // so a refused call appends nothing.
    EXPECT_THROW(list.Integer("Colour", 1), InvalidArgumentException);
    EXPECT_THROW(list.String("Width", "1"), InvalidArgumentException);
    EXPECT_THROW(list.Boolean("TextColor", true), InvalidArgumentException);
    EXPECT_TRUE(list.Bytes().empty());
}

TEST(PropertyListTest, KnowsTheTypeOfEachPropertyTheWindowsUse) {
    // Property names whose types are checked below. PropertyTypeOf fills in the type and returns
    // true for a known name, and returns false for an unknown one.
    const std::pair<const char*, PropertyType> cases[] = {
        {"MacProcID", PropertyType::Integer}, {"ButtonStyle", PropertyType::Integer},
        {"TextAlign", PropertyType::Integer}, {"LimitText", PropertyType::Integer},
        {"BackColor", PropertyType::Color},   {"TextColor", PropertyType::Color},
        {"CueText", PropertyType::String},    {"InitialParent", PropertyType::String},
        {"Caption", PropertyType::String},    {"AutomaticallyCheckSpelling", PropertyType::Boolean},
        {"EraseBackground", PropertyType::Boolean}, {"MenuBarVisible", PropertyType::Boolean},
    };
    for (const auto& [name, expected] : cases) {
        PropertyType type{};
        ASSERT_TRUE(PropertyTypeOf(name, type)) << name;
        EXPECT_EQ(type, expected) << name;
    }
    PropertyType type{};
    EXPECT_FALSE(PropertyTypeOf("Colour", type));
}

// The bytes set Text first and then break on a cut Width. The field keeping "before" shows that an
// entry ahead of the break is not applied either.
TEST(PropertyListTest, AMalformedListSetsNothing) {
    auto field = std::make_shared<TextField>();
    field->Text("before");
    auto bytes = PropertyList().String("Text", "after").Bytes() + "Width " + Bytes({0, 0});
    EXPECT_THROW(_SetProperties(*field, bytes), InvalidArgumentException);
    EXPECT_EQ(field->Text(), "before");
}

}  // namespace
