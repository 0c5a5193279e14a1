// From the user's text to the recording name, and from that name to a free AIFF file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "FolderItem.h"

// Line endings become blanks; one trailing period goes, the ends are trimmed, one trailing
// period goes again; the first 251 characters are kept.
std::string RecordingName(std::string_view text);

// The file name for the recording name, without a number (number 0) or with one of 1 to 101.
// Always one path component of at most 255 bytes: "/" becomes ":", NUL is dropped, and a name too
// long for the number and ".aif" is cut at a character boundary.
std::string RecordingFileName(std::string_view recordingName, std::int32_t number);

// The first file of the folder, unnumbered then 001 to 101, that does not exist; nil when all
// 102 are taken.
FolderItemRef FreeRecordingFile(const FolderItem& folder, std::string_view recordingName);
