/*
 * Implements the UTF-8 string functions on top of CharacterAt, which decodes one character and
 * gives length 1 for any invalid byte, so every loop moves forward and no byte is lost. Trim, Len,
 * Left and Right count and cut by these characters. ReplaceLineEndings and FillPlaceholders work
 * byte by byte, which is sound because the ASCII bytes they look for never occur inside a
 * multi-byte sequence. Format lays a rounded number out by a pattern of "0", "#" and ".".
 */
#include "Strings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <QChar>

namespace {

// length is at least 1 for every character, valid or not.
struct Character {
    std::size_t length;  // bytes
    char32_t code;       // the byte itself for an invalid byte
    bool valid;
};

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The character at the position: a well-formed UTF-8 sequence (no overlong form, no surrogate,
// at most U+10FFFF), or else the single byte.
Character CharacterAt(std::string_view text, std::size_t position) {
    const auto lead = static_cast<unsigned char>(text[position]);
    const Character invalid{1, lead, false};
    if (lead < 0x80) return {1, lead, true};
    std::size_t length;
    char32_t code;
    char32_t minimum;
    // The lead byte gives the length and its payload bits; minimum rejects overlong forms, e.g. C0
    // 80 decodes to 0, below 0x80, so C0 counts as a lone byte.
    if ((lead & 0xE0) == 0xC0) length = 2, code = lead & 0x1F, minimum = 0x80;
    else if ((lead & 0xF0) == 0xE0) length = 3, code = lead & 0x0F, minimum = 0x800;
    else if ((lead & 0xF8) == 0xF0) length = 4, code = lead & 0x07, minimum = 0x10000;
    else return invalid;
    // A sequence cut off by the end of the text leaves its lead byte as a character of its own.
    if (position + length > text.size()) return invalid;
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[position + i]);
        if (!IsContinuation(byte)) return invalid;
        code = (code << 6) | (byte & 0x3F);
    }
    // E.g. ED A0 80 decodes to 0xD800, a surrogate, and F4 90 80 80 to 0x110000; both fall back to
    // the single lead byte.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return invalid;
    return {length, code, true};
}

// An invalid byte is never white space, so a stray byte such as 0xA0 is kept by Trim rather than
// taken for a space.
bool IsWhiteSpace(const Character& character) {
    return character.valid && QChar::isSpace(character.code);
}

// The byte offset just after the first count characters.
std::size_t OffsetAfter(std::string_view text, std::int32_t count) {
    std::size_t position = 0;
    // Stops at the end of the text, so a count beyond the length gives text.size().
    for (std::int32_t i = 0; i < count && position < text.size(); ++i) position += CharacterAt(text, position).length;
    return position;
}

}  // namespace

// E.g. "a\r\nb\rc\n" with "|" gives "a|b|c|": a CR followed by LF is consumed as one ending.
std::string ReplaceLineEndings(std::string_view text, std::string_view replacement) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            result += replacement;
        } else {
            result += c;
        }
    }
    return result;
}

// One pass: start is the first non-white character and end is just after the last one. E.g. " \tab
// \n" gives start 2 and end 4, so the result is "ab". Empty or all-white text leaves start > end,
// which gives "".
std::string Trim(std::string_view text) {
    std::size_t start = text.size();
    std::size_t end = 0;
    for (std::size_t position = 0; position < text.size();) {
        const auto character = CharacterAt(text, position);
        if (!IsWhiteSpace(character)) {
            start = std::min(start, position);
            end = position + character.length;
        }
        position += character.length;
    }
    return start < end ? std::string(text.substr(start, end - start)) : std::string();
}

std::string Left(std::string_view text, std::int32_t count) {
    if (count <= 0) return "";
    return std::string(text.substr(0, OffsetAfter(text, count)));
}

// E.g. "héllo" with count 3: Len is 5, so the first 2 characters (3 bytes) are skipped, giving
// "llo". A count of at least the length gives the whole text.
std::string Right(std::string_view text, std::int32_t count) {
    if (count <= 0) return "";
    const std::int32_t skip = Len(text) - count;
    return std::string(text.substr(skip > 0 ? OffsetAfter(text, skip) : 0));
}

std::int32_t Len(std::string_view text) {
    std::int32_t count = 0;
    for (std::size_t position = 0; position < text.size(); position += CharacterAt(text, position).length) ++count;
    return count;
}

// An invalid lead byte gives the byte's own value, e.g. 255 for 0xFF.
std::int32_t Asc(std::string_view text) {
    return text.empty() ? 0 : static_cast<std::int32_t>(CharacterAt(text, 0).code);
}

std::string Format(double value, std::string_view pattern) {
    const auto first = pattern.find_first_of("0#");
    // Without a digit placeholder, the pattern comes back unchanged and the value is ignored.
    if (first == std::string_view::npos) return std::string(pattern);
    const auto last = pattern.find_last_of("0#.");
    const auto digits = pattern.substr(first, last - first + 1);
    const auto point = digits.find('.');
    const auto whole = digits.substr(0, point);
    const auto fraction = point == std::string_view::npos ? std::string_view() : digits.substr(point + 1);
    const int shownWhole = static_cast<int>(std::count(whole.begin(), whole.end(), '0'));
    const int fractionDigits = static_cast<int>(fraction.size());
    // Fraction digits up to the last "0" are always shown; the trailing "#" digits are dropped
    // when they are zero.
    const int shownFraction = static_cast<int>(fraction.find_last_of('0') + 1);  // npos + 1 == 0

    // Rounded half away from zero, then printed as a whole number of the smallest unit.
    const double scaled = std::round(std::fabs(value) * std::pow(10.0, fractionDigits));
    // Large enough for "%.0f" of any finite double, which has at most 309 digits.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.0f", scaled);
    std::string number = buffer;
    // Padding leaves at least one whole digit: 0.05 with two fraction digits scales to 5, giving
    // "005", so the whole part is "0" and the fraction "05".
    if (number.size() < static_cast<std::size_t>(fractionDigits + 1))
        number.insert(0, fractionDigits + 1 - number.size(), '0');
    std::string wholeText = number.substr(0, number.size() - fractionDigits);
    std::string fractionText = number.substr(number.size() - fractionDigits);
    // All leading zeros go, the last one too, and then padding restores as many as the pattern's
    // "0"s demand. E.g. "#.##" with 0.5 leaves an empty whole part and gives ".5"; with "0.0#",
    // 2.5 gives "2.5" and 2 gives "2.0".
    wholeText.erase(0, std::min(wholeText.find_first_not_of('0'), wholeText.size()));
    if (wholeText.size() < static_cast<std::size_t>(shownWhole))
        wholeText.insert(0, shownWhole - wholeText.size(), '0');
    while (fractionText.size() > static_cast<std::size_t>(shownFraction) && fractionText.back() == '0')
        fractionText.pop_back();

    std::string result(pattern.substr(0, first));
    // The sign depends on the rounded value, so -0.001 with "0.00" gives "0.00", not "-0.00".
    if (value < 0 && scaled != 0) result += '-';
    result += wholeText;
    if (!fractionText.empty()) result += "." + fractionText;
    result += pattern.substr(last + 1);
    return result;
}

// E.g. "%1 of %2" with {"3", "7"} gives "3 of 7". Only one digit is read, so "%12" gives the first
// value followed by "2".
std::string FillPlaceholders(std::string_view text, std::initializer_list<std::string_view> values) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The NUL sentinel makes a "%" at the very end stay as written.
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        const bool placeholder = text[i] == '%' && next >= '1' && next <= '9' &&
                                 static_cast<std::size_t>(next - '0') <= values.size();
        if (placeholder) {
            result += values.begin()[next - '1'];
            ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}
