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

std::string FirstLine(std::string_view bytes) {
    return std::string(bytes.substr(0, bytes.find_first_of("\r\n")));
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
    CheckRoundTrip(line);
    return 0;
}
