// The settings file's bytes: its first line as the text stream reads it, then through
// PathToFolderItemMBS and back through UnixpathMBS, which must give the same item again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "FolderItem.h"
#include "FuzzCheck.h"
#include "Speech.h"

namespace {

const std::filesystem::path& SettingsFile() {
    static const std::filesystem::path file = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "quoravellian-fuzz-XXXXXX").string();
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) std::abort();
        ::close(fd);
        return std::filesystem::path(pattern);
    }();
    return file;
}

void WriteFile(std::string_view bytes) {
    std::FILE* file = std::fopen(SettingsFile().c_str(), "wb");
    FUZZ_REQUIRE(file != nullptr);
    FUZZ_REQUIRE(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
    std::fclose(file);
}

// A line ends at LF; a CR right before it belongs to the ending, any other CR to the line.
std::string FirstLine(std::string_view bytes) {
    std::string_view line = bytes.substr(0, bytes.find('\n'));
    if (line.size() < bytes.size() && line.ends_with('\r')) line.remove_suffix(1);
    return std::string(line);
}

void CheckRoundTrip(const std::string& line) {
    const FolderItemRef item = PathToFolderItemMBS(line);
    if (!item) return;
    const std::string path = item->UnixpathMBS();
    FUZZ_REQUIRE(!path.empty() && path.front() == '/');
    FUZZ_REQUIRE(path == "/" || path.back() != '/');
    const FolderItemRef again = PathToFolderItemMBS(path);
    FUZZ_REQUIRE(again != nullptr);
    FUZZ_REQUIRE(again->UnixpathMBS() == path);
    FUZZ_REQUIRE(again->NativePath() == item->NativePath());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    WriteFile(bytes);
    const FolderItem file(SettingsFile());
    const auto stream = file.OpenAsTextFile();
    FUZZ_REQUIRE(stream != nullptr);
    const std::string line = stream->ReadLine();
    stream->Close();
    FUZZ_REQUIRE(line == FirstLine(bytes));
    // A bounded read sees only the bytes within its bound.
    constexpr std::size_t kBound = 16;
    const auto bounded = file.OpenAsTextFile();
    FUZZ_REQUIRE(bounded != nullptr && bounded->ReadLine(kBound) == FirstLine(bytes.substr(0, kBound)));
    CheckRoundTrip(line);
    return 0;
}
