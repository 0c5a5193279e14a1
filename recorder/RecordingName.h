// From the user's text to the recording name, and from that name to a free AIFF file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "FolderItem.h"

// Line endings become blanks; one trailing period goes, the ends are trimmed, one trailing
// period goes again; the first 251 characters are kept.
std::string RecordingName(std::string_view text);

// The file name for the recording name, without a number (number 0) or with one of 1 to 101.
// Always one path component of at most 255 bytes, safe to list in a terminal: "/" becomes ":",
// control characters become blanks, NUL is dropped, and a name too long for the number and ".aif"
// is cut at a character boundary.
std::string RecordingFileName(std::string_view recordingName, std::int32_t number);

// The highest number a recording's file name takes.
constexpr std::int32_t kLastRecordingNumber = 101;

// The first free file of the folder, unnumbered then 001 to 101. A name is taken when anything
// stands there (a dangling link or a folder too) or when that cannot be told. Nil when all 102
// are taken; `error` then tells why a name could not be looked at, and is clear when every name
// holds something.
FolderItemRef FreeRecordingFile(const FolderItem& folder, std::string_view recordingName,
                                std::error_code& error);
