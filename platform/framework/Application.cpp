#include "Application.h"

#include <QCoreApplication>
#include <QFile>

void Application::_AddMenuHandler(std::string itemName, DelegateRef handler) {
    menuHandlers_.insert_or_assign(std::move(itemName), std::move(handler));
}

DelegateRef Application::_MenuHandler(std::string_view itemName) const {
    auto found = menuHandlers_.find(itemName);
    return found == menuHandlers_.end() ? nullptr : found->second;
}

FolderItemRef Application::ExecutableFile() {
    if (!QCoreApplication::instance()) return nullptr;
    const QString path = QCoreApplication::applicationFilePath();
    if (path.isEmpty()) return nullptr;
    return std::make_shared<FolderItem>(std::filesystem::path(QFile::encodeName(path).toStdString()));
}
