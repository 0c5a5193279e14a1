/*
 * Table-driven tests fix how the byte-string helpers from Strings.h behave. They count and cut by
 * Unicode characters rather than bytes, treat each byte that is not part of valid UTF-8 as one
 * character and keep it unchanged, take CR, LF and CRLF each as one line ending, and fill numbered
 * placeholders in a single pass. Each loop streams its input into the failure message, so a
 * failing row names itself.
 */
#include <gtest/gtest.h>

#include "Strings.h"

namespace {

using namespace std::string_literals;

TEST(Strings, ReplaceLineEndingsCountsEachEndingOnce) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"", ""},
        {"no ending", "no ending"},
        {"a\r\nb", "a b"},
        {"a\rb\nc\r\nd", "a b c d"},
        {"\n\r\r\n\n\r", "     "},  // LF, CR, CRLF, LF, CR: five endings
        {"end\r", "end "},
        {"多\r\n言語\n", "多 言語 "},
    };
    // Each ending becomes one copy of the replacement whatever its kind, so "a\r\nb" gives one
    // space and not two.
    for (const auto& c : cases) EXPECT_EQ(ReplaceLineEndings(c.text, " "), c.expected) << c.text;
    // A replacement longer than one character is put in once per ending.
    EXPECT_EQ(ReplaceLineEndings("a\r\nb", "<br>"), "a<br>b");
}

// Only white space at the two ends goes; runs inside the text, such as the two spaces in "inner
// space", stay.
TEST(Strings, TrimRemovesAsciiAndUnicodeWhiteSpace) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"", ""},
        {" \t\r\n\v\f", ""},
        {"  word  ", "word"},
        {"\t inner  space \n", "inner  space"},
        {"\u00A0\u3000text\u2003\u00A0", "text"},
        {"\u3000", ""},
        {"\xFF x \xFE", "\xFF x \xFE"},   // invalid bytes are no white space and stay as they are
        {" \xC2 ", "\xC2"},               // a cut-off sequence is not taken for U+00A0
        {"\u200Bzero width\u200B", "\u200Bzero width\u200B"},  // U+200B is not white space
    };
    for (const auto& c : cases) EXPECT_EQ(Trim(c.text), c.expected) << c.text;
}

// Counts above the length give the whole text, and zero or negative counts give an empty one.
TEST(Strings, LeftRightLenCountCharactersNotBytes) {
    const std::string mixed = "aé日😀z";  // 1, 2, 3, 4 and 1 bytes
    EXPECT_EQ(Len(mixed), 5);
    EXPECT_EQ(Left(mixed, 2), "aé");
    EXPECT_EQ(Left(mixed, 4), "aé日😀");
    EXPECT_EQ(Right(mixed, 2), "😀z");
    // The last three characters are 日, 😀 and z, which take eight of the text's eleven bytes.
    EXPECT_EQ(Right(mixed, 3), "日😀z");
    EXPECT_EQ(Left(mixed, 99), mixed);
    EXPECT_EQ(Right(mixed, 99), mixed);
    EXPECT_EQ(Left(mixed, 0), "");
    EXPECT_EQ(Right(mixed, -3), "");
    EXPECT_EQ(Len(""), 0);
}

// The values are numbered from 1, so with three values %1 to %3 are filled, and %0, %4, %x and a
// lone % stay as written.
TEST(Strings, FillPlaceholdersPutsEachValueInItsPlaceOnce) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"in order", "Could not save '%2' in %1: %3.", "Could not save 'a.aif' in ~/Rec: full."},
        {"reordered, repeated", "%3 %2 %1 %2", "full a.aif ~/Rec a.aif"},
        {"no placeholder", "plain", "plain"},
        {"no value for it", "%4 %0 %x 100% %", "%4 %0 %x 100% %"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FillPlaceholders(c.text, {"~/Rec", "a.aif", "full"}), c.expected) << c.name;
    // A value is taken as it is: file names may hold "%2" and bytes that are no UTF-8.
    EXPECT_EQ(FillPlaceholders("%1 / %2", {"50%2", "\xFF%1\xC3"}), "50%2 / \xFF%1\xC3");
    EXPECT_EQ(FillPlaceholders("\xFE%1", {"x"}), "\xFEx");
}

TEST(Strings, InvalidUtf8CountsOneCharacterPerByteAndIsKept) {
    const std::string invalid = "a\xFF\xE6\x97z\xED\xA0\x80\xC0\xAF";  // stray, truncated, surrogate, overlong
    // None of the bytes after "a" and "z" forms a valid sequence, so each of the ten bytes counts
    // as one character.
    EXPECT_EQ(Len(invalid), 10);
    // The first three characters are a, the stray \xFF and the lead byte \xE6 alone.
    EXPECT_EQ(Left(invalid, 3), "a\xFF\xE6");
    EXPECT_EQ(Right(invalid, 2), "\xC0\xAF");
    EXPECT_EQ(Left(invalid, 10), invalid);
    EXPECT_EQ(Len("\xE6\x97"), 2);  // cut off at the end of the text
    EXPECT_EQ(Left("\xF0\x9F\x98", 1), "\xF0");
}

TEST(Strings, AscGivesTheFirstCharactersCode) {
    EXPECT_EQ(Asc("\x1B"), 27);
    EXPECT_EQ(Asc("A rest"), 65);
    EXPECT_EQ(Asc("日本"), 0x65E5);
    EXPECT_EQ(Asc("😀"), 0x1F600);
    // An empty text gives 0.
    EXPECT_EQ(Asc(""), 0);
    EXPECT_EQ(Asc("\xFF"), 0xFF);
    // The std::string literal keeps its NUL byte, so the first character is code 0 followed by
    // "x".
    EXPECT_EQ(Asc("\0x"s), 0);
}

TEST(Strings, FormatZeroFillsAndHonoursOptionalDigits) {
    struct Case {
        double value;
        const char* pattern;
        const char* expected;
    };
    const Case cases[] = {
        {1, "000", "001"},   {42, "000", "042"},  {101, "000", "101"}, {1234, "000", "1234"},
        {0, "000", "000"},   {7, "#", "7"},       {7, "#00", "07"},    {-5, "000", "-005"},
        {2.5, "0", "3"},     {3.14159, "0.00", "3.14"}, {3.1, "0.0#", "3.1"}, {0.5, "#.00", ".50"},
    };
    // An integer part wider than the pattern is kept whole, as 1234 with "000" shows, and the sign
    // of -5 goes before the zero fill.
    for (const auto& c : cases) EXPECT_EQ(Format(c.value, c.pattern), c.expected) << c.value << " " << c.pattern;
}

}  // namespace
