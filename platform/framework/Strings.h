// String functions of the framework. Texts are UTF-8; every count and position is in characters
// (code points). A byte that is not valid UTF-8 counts as one character of its own, so invalid
// text is handled without loss and without a crash.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// Every line ending (CRLF, CR or LF, each one ending) replaced by the replacement text.
std::string ReplaceLineEndings(std::string_view text, std::string_view replacement);
// The text without white space (blanks, tabs, line endings and other Unicode white space) at
// either end.
std::string Trim(std::string_view text);
// The first count characters (the whole text when it is shorter; "" for count <= 0).
std::string Left(std::string_view text, std::int32_t count);
// The last count characters.
std::string Right(std::string_view text, std::int32_t count);
// The number of characters.
std::int32_t Len(std::string_view text);
// The code of the first character; 0 for the empty text.
std::int32_t Asc(std::string_view text);
// The number formatted by the pattern: "0" is a digit always shown, "#" a digit shown when
// significant ("000" gives 007, 042, 101).
std::string Format(double value, std::string_view pattern);
// The text with each placeholder "%1" to "%9" replaced by that value (the first, second, ...), in
// one pass: a value is never searched for placeholders itself, and its bytes are kept as they are.
// A placeholder without a value, and a "%" before anything else, stay as written.
std::string FillPlaceholders(std::string_view text, std::initializer_list<std::string_view> values);
