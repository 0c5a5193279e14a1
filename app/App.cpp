/*
 * Runs the program's life: main calls _initialize to register the class descriptions, then _Main,
 * which runs _Startup through the framework and then the event loop, then _finalize. _Startup
 * makes the App object with the shared MenuBar1 and registers it before it binds the menu
 * handlers, because App() can find the object only through that registration. The handlers open
 * the about box, the preferences window and the recording window.
 */
#include "App.h"

#include "AboutWin.h"
#include "Globals.h"
#include "MenuBar1.h"
#include "PrefClass.h"
#include "PrefWin.h"
#include "RecTextWin.h"
#include "Toolbar1.h"
#include "Speech.h"

// ---------------------------------------------------------------------------------------------
// The application object

void App::Constructor() {}

void App::Event_Open() {
    // PrefClass::Constructor sets the Desktop as the save folder, then reads the settings file,
    // writing a fresh one when none exists.
    auto store = RuntimeNewObject<PrefClass>();
    store->Constructor();
    gPref = store;  // only now: the store is never reachable half-built
}

// File開く() finds the item by the name MenuBar1 gives it on App's menu bar, so renaming that entry
// there breaks this look-up.
void App::Event_EnableMenuItems() { Need(File開く()).Enable(); }

bool App::_File環境設定_Action() {
    DoPreferences();
    return true;
}

bool App::_kFileQuoravellianについて_Action() {
    Need(AboutWin()).ShowModal();
    return true;
}

bool App::_File開く_Action() {
    Need(RecTextWin()).Show();
    return true;
}

void App::DoPreferences() { Need(PrefWin()).ShowModal(); }

std::shared_ptr<class App> App() { return RuntimeCheckCast<class App>(_GetAppObject()); }

MenuItemRef File開く() {
    auto bar = Need(Need(App()).MenuBar());
    return RuntimeCheckCast<MenuItem>(bar._Lookup("File開く"));
}

// ---------------------------------------------------------------------------------------------
// Start-up

void _InitFileTypes() {}

void _NewAppInstance() {
    auto app = RuntimeNewObject<class App>();
    app->Constructor();
    // The menu bar is set before registration, so it is in place by the time App() can reach the
    // object.
    app->MenuBar(MenuBar1());
    _RuntimeRegisterAppObject(app);
}

void _ApplicationAddMenuHandlers() {
    auto self = App();
    Need(self);
    // Each key is the Name of a MenuBar1 entry, and each signature string matches the one
    // _RegisterApp gives the method.
    self->_AddMenuHandler("File環境設定",
                          RuntimeCreateDelegate(&App::_File環境設定_Action, self, "(  ) as Boolean"));
    self->_AddMenuHandler("kFileQuoravellianについて",
                          RuntimeCreateDelegate(&App::_kFileQuoravellianについて_Action, self, "(  ) as Boolean"));
    self->_AddMenuHandler("File開く",
                          RuntimeCreateDelegate(&App::_File開く_Action, self, "(  ) as Boolean"));
}

void _MakeDefaultView() { RecTextWin(); }

// Order matters: _NewAppInstance must register the App before _ApplicationAddMenuHandlers, whose
// App() call depends on that registration.
void _Startup() {
    _RuntimeInitExternalClasses();
    _InitPluginEntrypoints();
    _InitFileTypes();
    _NewAppInstance();
    _ApplicationAddMenuHandlers();
    _MakeDefaultView();
}

void _Main() {
    try {
        _RuntimeSetExceptionHelper(
            RuntimeCreateDelegate(&_CallFunctionWithExceptionHandling, nullptr, "( Ptr, Ptr ) as Object"));
        _RunFrameworkInitialization(RuntimeCreateDelegate(&_Startup, nullptr, "(  )"));
        _RuntimeRun();
    } catch (const std::exception& exception) {
        _UnhandledException(exception);
    }
}

// ---------------------------------------------------------------------------------------------
// Class descriptions and module globals

void _RegisterApp() {
    RuntimeRegisterClass({"App", "Application",
                          {_PublicMethod("Event_Open"), _PublicMethod("Event_EnableMenuItems"),
                           _PublicMethod("_File環境設定_Action", "(  ) as Boolean"),
                           _PublicMethod("_kFileQuoravellianについて_Action", "(  ) as Boolean"),
                           _PublicMethod("_File開く_Action", "(  ) as Boolean"),
                           _PublicMethod("DoPreferences"),
                           _PublicMethod("Constructor")},
                          {{"__Scope", "Public"}}});
}

void _initialize() {
    _RegisterFrameworkClasses();
    _RuntimeInitExternalClasses();
    _RegisterApp();
    _RegisterMenuBar1();
    _RegisterRecTextWin();
    _RegisterToolbar1();
    _RegisterPrefWin();
    _RegisterAboutWin();
    _RegisterPrefClass();
}

// Runs after _Main returns: the windows first, then the shared menu bar, and the settings store
// last.
void _finalize() {
    _ReleaseWindows();
    MenuBar1::_implicitInstance__Exit();
    gPref = nullptr;
}
