// The main window: the user's text, the toolbar and the window's speech synthesizer.
#pragma once

#include <memory>
#include <string>

#include "Framework.h"
#include "Speech.h"

class Toolbar1;

class RecTextWin : public Window {
    FRAMEWORK_CLASS("RecTextWin.RecTextWin")
public:
    // Releasing the window releases its synthesizer, which stops its speech.
    ~RecTextWin() override;

    // The window's synthesizer: nil until the window opens.
    NSSpeechSynthesizerRef n;

    void Layout() override;
    void CreateControls() override;
    virtual void _CreateControls0();
    virtual std::shared_ptr<TextArea> EditField1();
    virtual std::shared_ptr<Toolbar1> tb();
    virtual void tb_Action(std::shared_ptr<Toolbar1> toolbar, ToolItemRef item);
    virtual void tb_DropDownMenuAction(std::shared_ptr<Toolbar1> toolbar, ToolItemRef item,
                                       MenuItemRef entry);
    virtual void tb_Open(std::shared_ptr<Toolbar1> toolbar);
    virtual MenuItemRef EditMenu();
    virtual MenuItemRef EditSelectAll();
    virtual MenuItemRef UntitledMenu0();
    virtual MenuItemRef EditClear();
    virtual MenuItemRef EditPaste();
    virtual MenuItemRef EditCopy();
    virtual MenuItemRef EditCut();
    virtual MenuItemRef UntitledMenu1();
    virtual MenuItemRef EditUndo();
    virtual MenuItemRef FileMenu();
    virtual std::shared_ptr<QuitMenuItem> FileQuit();
    virtual MenuItemRef UntitledSeparator();
    virtual std::shared_ptr<PrefsMenuItem> File環境設定();
    virtual std::shared_ptr<AppleMenuItem> kFileQuoravellianについて();
    virtual MenuItemRef UntitledSeparator0();
    virtual MenuItemRef kFilekRecAndSave();
    virtual MenuItemRef UntitledSeparator1();
    virtual MenuItemRef File閉じる();
    virtual MenuItemRef File開く();
    void AddMenuHandlers(std::shared_ptr<Window> window) override;
    void Event_Open() override;
    void Event_EnableMenuItems() override;
    bool Event_KeyDown(std::string key) override;
    virtual bool _File閉じる_Action();
    virtual void DoSpeech();
    virtual void DoRecAndSave();
    // The File menu's "Rec (Save)" command records as the toolbar's button does.
    virtual bool _kFilekRecAndSave_Action();

private:
    std::string TextToSpeak();
    FolderItemRef TargetFolder();
    void OpenSaveFolder();
    std::shared_ptr<Toolbar1> FindTb();
};

// The one main window, built when none is open.
std::shared_ptr<class RecTextWin> RecTextWin();

void _RegisterRecTextWin();
