/*
 * Converts absolute POSIX path strings to folder items and back, and blocks the calling thread for
 * a given time.
 */
#include <chrono>
#include <cmath>
#include <thread>

#include "Speech.h"

FolderItemRef PathToFolderItemMBS(std::string_view path) {
    // A NUL inside the path would cut it short wherever it is passed on as a C string.
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos) return nullptr;
    return std::make_shared<FolderItem>(std::filesystem::path(path));
}

// Trailing slashes are trimmed but a lone "/" is kept: "/a/b/" becomes "/a/b".
std::string FolderItem::UnixpathMBS() const {
    std::string path = path_.lexically_normal().string();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

void DelayMBS(double seconds) {
    // The negated comparison also rejects NaN, zero and negative values; infinity is refused as
    // well.
    if (!(seconds > 0) || !std::isfinite(seconds)) return;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}
