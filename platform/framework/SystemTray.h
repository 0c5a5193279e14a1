// The application's menu bar on desktops that show no menu bar without a window: an icon in the
// system tray whose menu holds the application's commands that need no window.
#pragma once

#include <string_view>

// Where the desktop has a system tray, shows the application's icon there (the bundle's
// Resources/AppIcon.png), once control returns to the event loop, so that the first window is
// shown first. Its menu holds the commands that _ShowApplicationCommands gives; activating the
// icon chooses the item of that name.
void _ShowInSystemTray(std::string_view activationItemName);
