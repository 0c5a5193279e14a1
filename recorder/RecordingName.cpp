/*
 * Turns the user's text into a recording name, that name into an AIFF file name, and finds the
 * first file name not yet in use in a folder. RecordingName normalizes the text, and
 * RecordingFileName makes one path component from it. FreeRecordingFile asks RecordingFileName for
 * number 0 (no number) and then for 1 to kLastRecordingNumber, and returns the first file that
 * does not exist. The byte limit is applied to the file name, while the 251-character cut is
 * applied to the recording name.
 */
#include "RecordingName.h"

#include "Runtime.h"
#include "Strings.h"

namespace {
constexpr std::int32_t kMaxNameCharacters = 251;
constexpr std::size_t kMaxFileNameBytes = 255;
constexpr std::string_view kExtension = ".aif";
constexpr std::size_t kNumberBytes = 3;

std::string DropTrailingPeriod(std::string name) {
    // Drops only one final period, so "Hi.." becomes "Hi.".
    if (RuntimeStringCompare(Right(name, 1), ".") == 0) return Left(name, Len(name) - 1);
    return name;
}

bool IsContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// U+0001 to U+001F and U+007F: a terminal listing the folder would act on them.
bool IsControlCharacter(char byte) { return static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F; }

char FileNameCharacter(char byte) {
    if (byte == '/') return ':';
    return IsControlCharacter(byte) ? ' ' : byte;
}

// The recording name as a file name's base: one path component, cut at a character boundary to
// leave room for the suffix within the file system's 255-byte limit.
std::string FileNameBase(std::string_view recordingName, std::size_t suffixBytes) {
    std::string base;
    base.reserve(recordingName.size());
    for (char byte : recordingName) {
        // NUL bytes are dropped rather than replaced, so the base can be shorter than the name.
        if (byte == '\0') continue;
        base.push_back(FileNameCharacter(byte));
    }
    // Unnumbered gives 255 - 4 = 251 bytes for the base; numbered gives 255 - 3 - 4 = 248.
    const std::size_t limit = kMaxFileNameBytes - suffixBytes;
    if (base.size() > limit) {
        std::size_t cut = limit;
        while (cut > 0 && IsContinuationByte(base[cut])) --cut;
        base.resize(cut);
    }
    return base;
}

std::string NumberedFileName(const std::string& base, std::int32_t number) {
    // The number is written with three digits, matching kNumberBytes: name "Hi" with number 7
    // gives "Hi007.aif".
    return base + Format(number, "000") + std::string(kExtension);
}
}  // namespace

std::string RecordingName(std::string_view text) {
    std::string name = ReplaceLineEndings(text, " ");
    name = DropTrailingPeriod(std::move(name));
    name = Trim(name);
    name = DropTrailingPeriod(std::move(name));
    return Left(name, kMaxNameCharacters);
}

std::string RecordingFileName(std::string_view recordingName, std::int32_t number) {
    if (number == 0) return FileNameBase(recordingName, kExtension.size()) + std::string(kExtension);
    return NumberedFileName(FileNameBase(recordingName, kNumberBytes + kExtension.size()), number);
}

FolderItemRef FreeRecordingFile(const FolderItem& folder, std::string_view recordingName,
                                std::error_code& error) {
    std::error_code firstError;
    for (std::int32_t number = 0; number <= kLastRecordingNumber; ++number) {
        auto file = folder.Child(RecordingFileName(recordingName, number));
        std::error_code lookError;
        // A failed lookup counts as taken, so an entry that cannot be checked is never chosen.
        const bool taken = Need(file).EntryExists(lookError) || lookError;
        if (!taken) {
            error.clear();
            return file;
        }
        // Only the first lookup error is kept. It stays clear when every name simply exists.
        if (!firstError) firstError = lookError;
    }
    error = firstError;
    return nullptr;
}
