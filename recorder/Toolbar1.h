// The main window's toolbar: it makes its seven items when constructed.
#pragma once

#include "Framework.h"

class Toolbar1 : public Toolbar {
    FRAMEWORK_CLASS("Toolbar1")
public:
    ~Toolbar1() override;

    ToolButtonRef PrefItem;
    ToolButtonRef VoiceItem;
    ToolButtonRef SepItem1;
    ToolButtonRef SpeechItem;
    ToolButtonRef RecordItem;
    ToolButtonRef ToolItem4;
    ToolButtonRef FolderItem;

    void Constructor() override;
};

void _RegisterToolbar1();
