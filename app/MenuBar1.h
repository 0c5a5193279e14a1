// The program's menu bar: File and Edit. One shared instance, built on first use.
#pragma once

#include "Framework.h"

class MenuBar1 : public MenuBar {
    FRAMEWORK_CLASS("MenuBar1.MenuBar1")
public:
    void Constructor() override;
    void Untitled0();  // the File menu
    void Untitled1();  // the Edit menu

    static std::shared_ptr<class MenuBar1> _implicitInstance;
    // Releases the shared instance (shut-down).
    static void _implicitInstance__Exit();
};

// The shared instance, built on the first call.
std::shared_ptr<class MenuBar1> MenuBar1();

void _RegisterMenuBar1();
