// The whole framework interface.
#pragma once

#include "Application.h"
#include "Controls.h"
#include "Dialogs.h"
#include "FolderItem.h"
#include "Localization.h"
#include "Menu.h"
#include "Picture.h"
#include "PropertyList.h"
#include "Runtime.h"
#include "Strings.h"
#include "Window.h"
