// The Preferences window: shows the save folder's path, lets the user pick another folder and
// stores it in the settings store on OK.
#pragma once

#include "Framework.h"

class PrefWin : public Window {
    FRAMEWORK_CLASS("PrefWin.PrefWin")
public:
    void Layout() override;
    void CreateControls() override;
    void _CreateControls0();
    std::shared_ptr<::PushButton> PushButton1();
    std::shared_ptr<::PushButton> PushButton2();
    std::shared_ptr<::TextField> TextField1();
    std::shared_ptr<::Label> StaticText1();
    std::shared_ptr<::PushButton> PushButton3();
    void PushButton1_Action(std::shared_ptr<::PushButton> button);
    void PushButton2_Action(std::shared_ptr<::PushButton> button);
    void TextField1_Open(std::shared_ptr<::TextField> field);
    void PushButton3_Action(std::shared_ptr<::PushButton> button);
};

// The open Preferences window, built when there is none.
std::shared_ptr<class PrefWin> PrefWin();

void _RegisterPrefWin();
