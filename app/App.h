// The application object and the program's start-up and shut-down.
#pragma once

#include "Framework.h"

class App : public Application {
    FRAMEWORK_CLASS("App")
public:
    void Event_Open() override;
    void Event_EnableMenuItems() override;
    bool _File環境設定_Action();
    bool _kFileQuoravellianについて_Action();
    bool _File開く_Action();
    void DoPreferences();
    void Constructor();
};

// The registered application object.
std::shared_ptr<class App> App();
// The Open item of the application's menu bar.
MenuItemRef File開く();

// Start-up and shut-down, in the order the process runs them.
void _initialize();
void _Main();
void _Startup();
void _InitFileTypes();
void _NewAppInstance();
void _ApplicationAddMenuHandlers();
void _MakeDefaultView();
void _finalize();

void _RegisterApp();
