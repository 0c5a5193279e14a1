#include "StartupImageFormats.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>

#include "PrivateFolder.h"

namespace {

constexpr const char* kTiffPlugin = "imageformats/libqtiff.so";

// The user's runtime folder is in memory on a desktop (tmpfs), where a folder costs least.
QString NewFolderTemplate() {
    const std::string runtime = _PrivateRuntimeFolder();
    const QString folder = runtime.empty() ? QDir::tempPath() : QFile::decodeName(runtime.c_str());
    return QDir(folder).filePath(QStringLiteral("quoravellian-XXXXXX"));
}

QString InstalledTiffPlugin() {
    for (const QString& folder : QCoreApplication::libraryPaths()) {
        const QString plugin = QDir(folder).filePath(QLatin1String(kTiffPlugin));
        if (QFileInfo::exists(plugin)) return plugin;
    }
    return {};
}

}  // namespace

// Qt is shown a plug-in folder that holds only a link to the TIFF plug-in, and loads it from
// there at once; the folder can go then, and no other image-format plug-in is found until the
// library paths are restored.
void _LimitImageFormatsUntilTheEventLoopRuns() {
    const QString plugin = InstalledTiffPlugin();
    QTemporaryDir folder(NewFolderTemplate());
    if (plugin.isEmpty() || !folder.isValid() || !QDir(folder.path()).mkdir(QStringLiteral("imageformats")) ||
        !QFile::link(plugin, folder.filePath(QLatin1String(kTiffPlugin))))
        return;
    QApplication::style();  // the style is chosen among every style plug-in first
    const QStringList paths = QCoreApplication::libraryPaths();
    QCoreApplication::setLibraryPaths({folder.path()});
    QImageReader::supportedImageFormats();
    QTimer::singleShot(0, QCoreApplication::instance(), [paths] { QCoreApplication::setLibraryPaths(paths); });
}
