/*
 * Turns any bytes into well-formed UTF-8 without control characters, and cuts long text into
 * bounded pieces at natural breaks. SanitizeText walks the input one sequence at a time with
 * SequenceLength. TakePiece searches backwards from the byte limit with IsSentenceEnd, then
 * IsBlank, and else falls back to a character boundary found with IsContinuation.
 */
#include "SpeechText.h"

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at the front of text, or 0 when it is malformed.
std::size_t SequenceLength(std::string_view text) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = at(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // The bounds follow the UTF-8 standard: after 0xE0 the second byte must be at least 0xA0,
        // and after 0xF0 at least 0x90, which excludes overlong forms; after 0xED it must be at
        // most 0x9F, which excludes surrogates; after 0xF4 at most 0x8F, which caps code points at
        // U+10FFFF.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length || at(1) < low || at(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (!IsContinuation(at(i))) return 0;
    return length;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsSentenceEnd(std::string_view text, std::size_t i) {
    if (text[i] == '\n') return true;
    const bool mark = text[i] == '.' || text[i] == '!' || text[i] == '?';
    return mark && i + 1 < text.size() && IsBlank(text[i + 1]);
}

}  // namespace

std::string SanitizeText(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = SequenceLength(text);
        if (length == 0) {
            clean += kReplacement;
            // Only one byte is skipped, so resynchronisation starts at the very next byte and a
            // broken three-byte run can cost up to three replacements.
            text.remove_prefix(1);
            continue;
        }
        const unsigned char first = static_cast<unsigned char>(text[0]);
        const bool control = length == 1 && (first < 0x20 || first == 0x7F) && !IsBlank(text[0]);
        if (control) clean += ' ';
        else clean += text.substr(0, length);
        text.remove_prefix(length);
    }
    return clean;
}

std::string_view TakePiece(std::string_view& rest, std::size_t maxBytes) {
    std::size_t cut = rest.size();
    if (rest.size() > maxBytes) {
        cut = 0;
        // This scans indices maxBytes-1 down to maxBytes/4. With maxBytes 100, a sentence end at
        // index 25 or later counts, so no piece cut at a sentence is shorter than 26 bytes.
        for (std::size_t i = maxBytes; i-- > maxBytes / 4;)
            if (IsSentenceEnd(rest, i)) {
                cut = i + 1;
                break;
            }
        for (std::size_t i = maxBytes; cut == 0 && i-- > 0;)
            if (IsBlank(rest[i])) cut = i + 1;
        if (cut == 0) {
            cut = maxBytes;
            while (cut > 0 && IsContinuation(static_cast<unsigned char>(rest[cut]))) --cut;
            if (cut == 0) cut = maxBytes;
        }
    }
    const std::string_view piece = rest.substr(0, cut);
    rest.remove_prefix(cut);
    return piece;
}
