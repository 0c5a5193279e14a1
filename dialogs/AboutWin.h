// The About window: the program's picture and copyright notice; a press anywhere closes it.
#pragma once

#include "Framework.h"

class AboutWin : public Window {
    FRAMEWORK_CLASS("AboutWin.AboutWin")
public:
    void Layout() override;
    void CreateControls() override;
    void _CreateControls0();
    std::shared_ptr<::Label> StaticText1();
    std::shared_ptr<::Canvas> Canvas1();
    bool Event_MouseDown(std::int32_t x, std::int32_t y) override;
};

// The open About window, built when there is none.
std::shared_ptr<class AboutWin> AboutWin();

void _RegisterAboutWin();
