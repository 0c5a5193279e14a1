// Files and folders: FolderItem (a path that may or may not exist), the special folders, an entry
// held by a descriptor of its own (HeldEntry), and the text streams used for the settings file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include <QSaveFile>

#include "Runtime.h"

class Picture;
class TextInputStream;
class TextOutputStream;

class FolderItem : public Object {
    FRAMEWORK_CLASS("FolderItem")
public:
    // An item for an absolute path, existing or not. The path is kept lexically normal.
    explicit FolderItem(const std::filesystem::path& absolutePath);

    // The entry of that name inside this folder, existing or not. Always one path component: nil
    // for the empty name, "." and "..", and for a name holding "/" or NUL.
    std::shared_ptr<FolderItem> Child(std::string_view name) const;
    // The folder holding this item; nil for the root.
    std::shared_ptr<FolderItem> Parent() const;
    bool Exists() const;
    // Whether anything stands at this path, looked at itself rather than through a link: a file, a
    // folder, any link (a dangling one too). False with the reason in `error` when the entry cannot
    // be looked at; `error` is cleared otherwise.
    bool EntryExists(std::error_code& error) const;
    bool Directory() const;
    // What stands at the path, a link followed: its type (not_found when nothing does) and its
    // permissions. Looked at without opening it, so nothing waits on a FIFO.
    std::filesystem::file_status Status() const;
    // The last path component ("" for the root).
    std::string Name() const;
    // Creates the folder when it is missing; an existing folder and its contents stay untouched.
    void CreateAsFolder() const;
    // A stream on the file, a link followed, or nil when it cannot be opened or is no regular file
    // (a FIFO, a socket, a device): it is opened without blocking, and nothing waits for a writer.
    std::shared_ptr<TextInputStream> OpenAsTextFile() const;
    // A stream that replaces the file's content, or nil when it cannot be created. The new content
    // goes to a temporary file beside it and replaces the old file only when the stream is closed,
    // so a failed or interrupted write leaves the old file whole.
    std::shared_ptr<TextOutputStream> CreateTextFile() const;
    // Why the last CreateTextFile of this item gave nil, in plain words ("" when it did not).
    const std::string& LastErrorText() const { return lastErrorText_; }
    // The picture in the file, or nil when the file is missing or no readable picture.
    std::shared_ptr<Picture> OpenAsPicture() const;
    // Hands the item to the desktop (a folder opens in the file manager); never through a shell.
    bool Launch(bool activate) const;
    // The absolute POSIX path without a trailing slash ("/" for the root). Defined by the speech
    // library, which adds it to FolderItem.
    std::string UnixpathMBS() const;

    const std::filesystem::path& NativePath() const { return path_; }

private:
    std::filesystem::path path_;
    mutable std::string lastErrorText_;
};
using FolderItemRef = std::shared_ptr<FolderItem>;

// An entry held by a descriptor of its own, opened without following a link at its path (a link
// is held as the link itself) and without blocking: what it is, and a change of its permissions,
// concern that one entry whatever is put at the path meanwhile.
class HeldEntry {
public:
    explicit HeldEntry(const std::filesystem::path& path);
    ~HeldEntry();
    HeldEntry(const HeldEntry&) = delete;
    HeldEntry& operator=(const HeldEntry&) = delete;

    // Why nothing is held (no_such_file_or_directory when nothing stands there); clear when held.
    const std::error_code& Error() const { return error_; }
    bool Held() const { return fd_ >= 0; }
    bool RegularFile() const { return regular_; }
    bool OwnedByThisUser() const { return ownedByThisUser_; }
    std::filesystem::perms Permissions() const { return permissions_; }
    // The number of names (hard links) of the entry.
    std::uintmax_t LinkCount() const { return linkCount_; }
    // Gives the held entry these permissions; never a link, nor what a link points to. False with
    // the reason in `error` when that could not be done.
    bool SetPermissions(std::filesystem::perms permissions, std::error_code& error);

private:
    int fd_ = -1;
    std::error_code error_;
    bool regular_ = false;
    bool link_ = false;
    bool ownedByThisUser_ = false;
    std::filesystem::perms permissions_ = std::filesystem::perms::none;
    std::uintmax_t linkCount_ = 0;
};

namespace SpecialFolder {
// The user's desktop folder (XDG), existing or not.
FolderItemRef Desktop();
// The user's configuration folder (XDG_CONFIG_HOME, ~/.config), existing or not.
FolderItemRef Preferences();
}  // namespace SpecialFolder

class TextInputStream : public Object {
    FRAMEWORK_CLASS("TextInputStream")
public:
    explicit TextInputStream(const std::filesystem::path& path);
    ~TextInputStream() override;
    TextInputStream(const TextInputStream&) = delete;
    TextInputStream& operator=(const TextInputStream&) = delete;
    bool IsOpen() const;
    // The next line without its line ending: a line ends at LF, and a CR directly before the LF
    // belongs to the ending; a CR anywhere else is part of the line. "" at the end of the file.
    std::string ReadLine();
    // The same, reading at most `longest` bytes: when no line end is among them, gives them and
    // leaves the rest of the line for the next read.
    std::string ReadLine(std::size_t longest);
    bool AtEnd() const;  // end of file reached
    void Close();

private:
    std::FILE* file_ = nullptr;  // <cstdio>
    bool atEnd_ = false;
};

class TextOutputStream : public Object {
    FRAMEWORK_CLASS("TextOutputStream")
public:
    explicit TextOutputStream(const std::filesystem::path& path);
    ~TextOutputStream() override;
    bool IsOpen() const;
    // Writes the text and a line ending ("\n").
    void WriteLine(std::string_view text);
    void Write(std::string_view text);
    // Puts the written content in place of the old file, atomically, readable and writable by its
    // owner; true when it is there. On a write error the old file stays as it was.
    bool Close();
    // Why the content did not reach the file, in plain words ("" when nothing failed).
    std::string ErrorText() const;

private:
    QSaveFile file_;
    bool closed_ = false;
    bool committed_ = false;
    std::string errorText_;
};
