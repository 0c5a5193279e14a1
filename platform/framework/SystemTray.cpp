/*
 * Puts the application's commands in a system-tray icon. _ShowInSystemTray defers the work with a
 * zero-delay timer, and ShowTrayIcon then builds the icon and a menu filled by
 * _ShowApplicationCommands. The tray is a child of the application object, and the menu, which has
 * no parent, is deleted once the tray is destroyed.
 */
#include "SystemTray.h"

#include <string>

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>

#include "Application.h"
#include "Menu.h"
#include "Picture.h"

namespace {

constexpr const char* kAppIconFile = "AppIcon.png";

// The application's icon; a standard one when the bundle has none, so that the commands stay
// within reach.
QIcon AppIcon() {
    const FolderItemRef resources = _GetApplicationBundleResources();
    const FolderItemRef file = resources ? resources->Child(kAppIconFile) : nullptr;
    const auto picture = file ? file->OpenAsPicture() : nullptr;
    if (!picture) return QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
    return QIcon(QPixmap::fromImage(picture->Image()));
}

void ShowTrayIcon(const std::string& activationItemName) {
    const auto application = _GetAppObject();
    if (!application || !application->MenuBar() || !QSystemTrayIcon::isSystemTrayAvailable()) return;
    auto* tray = new QSystemTrayIcon(AppIcon(), QCoreApplication::instance());
    auto* menu = new QMenu;
    QObject::connect(tray, &QObject::destroyed, menu, &QObject::deleteLater);
    _ShowApplicationCommands(menu, *application);
    tray->setContextMenu(menu);
    QObject::connect(tray, &QSystemTrayIcon::activated, tray, [activationItemName](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) _ChooseMenuItem(activationItemName);
    });
    tray->show();
}

}  // namespace

void _ShowInSystemTray(std::string_view activationItemName) {
    // Tray icons and menus are widgets and need a QApplication; under a core application nothing
    // is shown.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    // The name is copied into the lambda, because the viewed text need not outlive this call.
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [name = std::string(activationItemName)] { ShowTrayIcon(name); });
}
