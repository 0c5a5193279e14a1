// Standard dialogs: the folder-selection dialog, the message box, and the system beep.
#pragma once

#include <functional>
#include <string_view>

#include "FolderItem.h"

// Shows the folder-selection dialog modally, open at the starting folder, or at the user's home
// folder when that is nil or no existing folder; the chosen folder, or nil when the user cancels.
FolderItemRef SelectFolder(const FolderItemRef& start = nullptr);
// Shows the text, as plain text, in a modal message box with an OK button.
void MsgBox(std::string_view text);
void Beep();

// Narrow test seams: while set, the hook answers in place of the dialog (the real dialog is not
// shown). nullptr restores the real dialogs.
void _SetSelectFolderHookForTesting(std::function<FolderItemRef()> hook);
void _SetMsgBoxHookForTesting(std::function<void(std::string_view)> hook);
