// Preparing text for the engines: only well-formed plain text, in pieces of bounded size.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The text with each invalid UTF-8 sequence replaced by U+FFFD and each control character other
// than tab, line feed and carriage return replaced by a blank, so an engine never sees malformed
// input or an in-band command.
std::string SanitizeText(std::string_view text);

// Takes the next piece of at most maxBytes bytes off the front of rest, cut after a sentence end
// if possible, else after white space, else at a character boundary.
std::string_view TakePiece(std::string_view& rest, std::size_t maxBytes);
