#include "FolderItem.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QStandardPaths>
#include <QUrl>

#include "Picture.h"

namespace fs = std::filesystem;

namespace {

QString ToQString(const fs::path& path) {
    return QFile::decodeName(path.c_str());
}

// A path without "." and ".." parts and without a trailing slash (except the root itself).
fs::path NormalPath(const fs::path& path) {
    std::error_code error;
    fs::path absolute = path.is_absolute() ? path : fs::absolute(path, error);
    absolute = absolute.lexically_normal();
    if (!absolute.has_filename() && absolute != absolute.root_path()) absolute = absolute.parent_path();
    return absolute;
}

bool IsSinglePathComponent(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// QSaveFile links its finished temporary into the folder as "<name>.XXXXXX" and then renames it
// over the file; a program killed between the two leaves that name behind.
bool IsLeftSaveTemporary(const std::string& name, const std::string& fileName) {
    constexpr std::size_t kRandomLetters = 6;
    if (name.size() != fileName.size() + 1 + kRandomLetters || !name.starts_with(fileName + ".")) return false;
    return std::all_of(name.end() - kRandomLetters, name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

void RemoveLeftSaveTemporaries(const fs::path& file) {
    const std::string fileName = file.filename().string();
    std::error_code error;
    for (fs::directory_iterator entry(file.parent_path(), error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code ignored;
        if (IsLeftSaveTemporary(entry->path().filename().string(), fileName) && entry->is_regular_file(ignored))
            fs::remove(entry->path(), ignored);
    }
}

FolderItemRef ItemForLocation(QStandardPaths::StandardLocation location) {
    const QString path = QStandardPaths::writableLocation(location);
    if (path.isEmpty()) return nullptr;
    return std::make_shared<FolderItem>(fs::path(QFile::encodeName(path).toStdString()));
}

}  // namespace

FolderItem::FolderItem(const fs::path& absolutePath) : path_(NormalPath(absolutePath)) {}

FolderItemRef FolderItem::Child(std::string_view name) const {
    if (!IsSinglePathComponent(name)) return nullptr;
    return std::make_shared<FolderItem>(path_ / fs::path(std::string(name)));
}

FolderItemRef FolderItem::Parent() const {
    if (path_ == path_.root_path()) return nullptr;
    return std::make_shared<FolderItem>(path_.parent_path());
}

bool FolderItem::Exists() const {
    std::error_code error;
    return fs::exists(path_, error);
}

bool FolderItem::EntryExists(std::error_code& error) const {
    struct stat entry;
    error.clear();
    if (::lstat(path_.c_str(), &entry) == 0) return true;
    if (errno != ENOENT) error.assign(errno, std::generic_category());
    return false;
}

bool FolderItem::Directory() const {
    std::error_code error;
    return fs::is_directory(path_, error);
}

fs::file_status FolderItem::Status() const {
    std::error_code error;
    return fs::status(path_, error);
}

std::string FolderItem::Name() const {
    return path_.filename().string();
}

void FolderItem::CreateAsFolder() const {
    std::error_code error;
    fs::create_directory(path_, error);
}

std::shared_ptr<TextInputStream> FolderItem::OpenAsTextFile() const {
    if (Directory()) return nullptr;
    auto stream = std::make_shared<TextInputStream>(path_);
    return stream->IsOpen() ? stream : nullptr;
}

std::shared_ptr<TextOutputStream> FolderItem::CreateTextFile() const {
    lastErrorText_.clear();
    if (Directory()) {
        lastErrorText_ = std::generic_category().message(EISDIR);
        return nullptr;
    }
    RemoveLeftSaveTemporaries(path_);
    auto stream = std::make_shared<TextOutputStream>(path_);
    if (!stream->IsOpen()) lastErrorText_ = stream->ErrorText();
    return stream->IsOpen() ? stream : nullptr;
}

namespace {

// A regular file opened for reading by its path's bytes and without blocking (a FIFO would wait
// for a writer for good), then read as usual; -1 for anything else.
int OpenRegularFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0)
        return fd;
    ::close(fd);
    return -1;
}

}  // namespace

// Opened through the path's bytes: a QString cannot hold a name that is no UTF-8.
std::shared_ptr<Picture> FolderItem::OpenAsPicture() const {
    const int fd = OpenRegularFile(path_);
    if (fd < 0) return nullptr;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    QImage image = QImageReader(&file).read();
    if (image.isNull()) return nullptr;
    return std::make_shared<Picture>(std::move(image));
}

bool FolderItem::Launch(bool) const {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(ToQString(path_)));
}

// ---------------------------------------------------------------------------------------------

// O_PATH opens the entry itself, without reading or writing it: a file its owner may not read can
// be held too, and a FIFO never waits for a writer.
HeldEntry::HeldEntry(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        error_.assign(errno, std::generic_category());
        if (fd >= 0) ::close(fd);
        return;
    }
    fd_ = fd;
    regular_ = S_ISREG(status.st_mode);
    link_ = S_ISLNK(status.st_mode);
    ownedByThisUser_ = status.st_uid == ::geteuid();
    permissions_ = static_cast<fs::perms>(status.st_mode & 07777);
    linkCount_ = status.st_nlink;
}

HeldEntry::~HeldEntry() {
    if (fd_ >= 0) ::close(fd_);
}

// fchmod refuses a descriptor opened with O_PATH; the descriptor's entry in /proc names the held
// entry itself, never whatever stands at its path now (as glibc's own fchmodat does it).
bool HeldEntry::SetPermissions(fs::perms permissions, std::error_code& error) {
    error.clear();
    if (fd_ < 0) {
        error = error_;
        return false;
    }
    if (link_) {
        error = std::make_error_code(std::errc::operation_not_supported);
        return false;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (::chmod(self.c_str(), static_cast<mode_t>(permissions)) != 0) {
        error.assign(errno, std::generic_category());
        return false;
    }
    permissions_ = permissions;
    return true;
}

FolderItemRef SpecialFolder::Desktop() {
    return ItemForLocation(QStandardPaths::DesktopLocation);
}

FolderItemRef SpecialFolder::Preferences() {
    return ItemForLocation(QStandardPaths::GenericConfigLocation);
}

// ---------------------------------------------------------------------------------------------

namespace {

std::FILE* OpenRegularFileForReading(const fs::path& path) {
    const int fd = OpenRegularFile(path);
    std::FILE* file = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
    if (!file && fd >= 0) ::close(fd);
    return file;
}

}  // namespace

TextInputStream::TextInputStream(const fs::path& path) : file_(OpenRegularFileForReading(path)) {}

TextInputStream::~TextInputStream() {
    Close();
}

bool TextInputStream::IsOpen() const {
    return file_ != nullptr;
}

std::string TextInputStream::ReadLine() {
    return ReadLine(std::string::npos);
}

std::string TextInputStream::ReadLine(std::size_t longest) {
    std::string line;
    if (!file_) return line;
    for (std::size_t read = 0; read < longest; ++read) {
        const int c = std::getc(file_);
        if (c == EOF) {
            atEnd_ = true;
            break;
        }
        if (c == '\n') {
            if (line.ends_with('\r')) line.pop_back();
            break;
        }
        line += static_cast<char>(c);
    }
    return line;
}

bool TextInputStream::AtEnd() const {
    if (!file_ || atEnd_) return true;
    const int c = std::getc(file_);
    if (c == EOF) return true;
    std::ungetc(c, file_);
    return false;
}

void TextInputStream::Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

// ---------------------------------------------------------------------------------------------

TextOutputStream::TextOutputStream(const fs::path& path) : file_(ToQString(path)) {
    file_.open(QIODevice::WriteOnly);
}

TextOutputStream::~TextOutputStream() {
    Close();
}

bool TextOutputStream::IsOpen() const {
    return !closed_ && file_.isOpen();
}

void TextOutputStream::WriteLine(std::string_view text) {
    Write(text);
    Write("\n");
}

void TextOutputStream::Write(std::string_view text) {
    if (IsOpen()) file_.write(text.data(), static_cast<qint64>(text.size()));
}

bool TextOutputStream::Close() {
    // A write error makes commit() drop the temporary file and keep the old one. The content
    // reaches the disk before the rename, so a power cut leaves the old file or the new one.
    // The temporary takes over the old file's permissions; a file its owner cannot read would
    // never be read back.
    if (IsOpen()) {
        file_.setPermissions(file_.permissions() | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // commit() does not see a write that fails only when the buffer is flushed (a full disk),
        // and would put the short file in place.
        if (!file_.flush()) {
            errorText_ = file_.errorString().toStdString();
            file_.cancelWriting();
        } else if (::fsync(file_.handle()) != 0) {
            errorText_ = std::strerror(errno);
            file_.cancelWriting();
        }
        committed_ = file_.commit();
        if (!committed_ && errorText_.empty()) errorText_ = file_.errorString().toStdString();
    }
    closed_ = true;
    return committed_;
}

std::string TextOutputStream::ErrorText() const {
    if (!errorText_.empty() || file_.error() == QFileDevice::NoError) return errorText_;
    return file_.errorString().toStdString();
}
