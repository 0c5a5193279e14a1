#include "Application.h"

#include <filesystem>
#include <system_error>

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
    // The link's bytes: a folder name that is no UTF-8 does not survive a QString. Qt's answer
    // serves only where /proc is not mounted.
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) path = QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
    if (path.empty()) return nullptr;
    return std::make_shared<FolderItem>(path);
}
