#include "Dialogs.h"

#include <utility>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QString>

namespace {

std::function<FolderItemRef()>& SelectFolderHook() {
    static std::function<FolderItemRef()> hook;
    return hook;
}

std::function<void(std::string_view)>& MsgBoxHook() {
    static std::function<void(std::string_view)> hook;
    return hook;
}

// Qt opens the dialog at the process's working folder when given none, which means nothing to
// the user.
QString StartingFolder(const FolderItemRef& start) {
    if (start && start->Directory()) return QFile::decodeName(start->NativePath().c_str());
    return QDir::homePath();
}

}  // namespace

FolderItemRef SelectFolder(const FolderItemRef& start) {
    if (const auto hook = SelectFolderHook()) return hook();
    // Qt's own dialog rather than the desktop's, so that it looks and behaves the same everywhere
    // and can be driven by the keyboard alone.
    const QString chosen = QFileDialog::getExistingDirectory(
        QApplication::activeWindow(), QString(), StartingFolder(start),
        QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    if (chosen.isEmpty()) return nullptr;
    const QByteArray path = QFile::encodeName(chosen);
    return std::make_shared<FolderItem>(std::filesystem::absolute(path.toStdString()));
}

void MsgBox(std::string_view text) {
    if (const auto hook = MsgBoxHook()) {
        hook(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QString(),
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QMessageBox::Ok,
                    QApplication::activeWindow());
    // Left to guess, Qt takes a text with a tag in its first line for rich text, and a folder
    // named "<i><!--" would hide the rest of the message.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void Beep() {
    QApplication::beep();
}

void _SetSelectFolderHookForTesting(std::function<FolderItemRef()> hook) {
    SelectFolderHook() = std::move(hook);
}

void _SetMsgBoxHookForTesting(std::function<void(std::string_view)> hook) {
    MsgBoxHook() = std::move(hook);
}
