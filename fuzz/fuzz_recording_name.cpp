// Any text, through the recording name and the file-name rule, gives one file name that the file
// system accepts inside the target folder and that a terminal listing it shows as plain text.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "FolderItem.h"
#include "FuzzCheck.h"
#include "RecordingName.h"
#include "Strings.h"

namespace {

const std::filesystem::path& TargetFolder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "quoravellian-fuzz-XXXXXX").string();
        const char* made = ::mkdtemp(pattern.data());
        if (!made) std::abort();
        return std::filesystem::path(made);
    }();
    return folder;
}

bool HasControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char byte) { return static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F; });
}

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Creating and removing the file proves the name is one the file system takes.
bool FileSystemAccepts(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return ::unlink(path.c_str()) == 0;
}

void CheckFileName(const std::string& fileName, std::int32_t number) {
    FUZZ_REQUIRE(!fileName.empty() && fileName != "." && fileName != "..");
    FUZZ_REQUIRE(fileName.find('/') == std::string::npos);
    FUZZ_REQUIRE(!HasControlCharacter(fileName));
    FUZZ_REQUIRE(fileName.size() <= 255);
    FUZZ_REQUIRE(EndsWith(fileName, ".aif"));
    if (number > 0) FUZZ_REQUIRE(EndsWith(fileName, Format(number, "000") + ".aif"));

    const FolderItem folder(TargetFolder());
    const FolderItemRef file = folder.Child(fileName);
    FUZZ_REQUIRE(file != nullptr);
    FUZZ_REQUIRE(file->Name() == fileName);
    const FolderItemRef parent = file->Parent();
    FUZZ_REQUIRE(parent != nullptr && parent->NativePath() == folder.NativePath());
    FUZZ_REQUIRE(FileSystemAccepts(file->NativePath()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string name = RecordingName(text);
    FUZZ_REQUIRE(Len(name) <= 251);
    for (std::int32_t number : {0, 1, 101}) CheckFileName(RecordingFileName(name, number), number);
    return 0;
}
