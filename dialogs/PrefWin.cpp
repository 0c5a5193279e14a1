#include "PrefWin.h"

#include <optional>

#include "Globals.h"
#include "DialogProperties.h"
#include "Localize.h"
#include "PrefClass.h"
#include "Speech.h"

using PrefWinClass = class PrefWin;

namespace {
using namespace dialogs;

PropertyList ButtonProperties(std::string_view name, std::int32_t left, std::int32_t top,
                              std::int32_t width, std::int32_t tabIndex,
                              std::optional<std::string_view> caption) {
    auto list = ControlProperties(name, left, top, width, 20, tabIndex);
    list.Boolean("TabStop", true);
    if (caption) list.String("Caption", *caption);
    list.Boolean("Default", false).Boolean("Cancel", false)
        .Boolean("Enabled", true).Boolean("Visible", true).String("HelpTag", "")
        .Boolean("AutoDeactivate", true).Integer("ButtonStyle", 0).String("TextFont", "System")
        .Boolean("Bold", false).Boolean("Italic", false).Boolean("Underline", false)
        .String("InitialParent", "");
    return list;
}

PropertyList PathFieldProperties() {
    auto list = ControlProperties("TextField1", 20, 50, 360, 70, 2);
    list.Boolean("TabStop", true).Boolean("Border", true).Boolean("Password", false)
        .Boolean("UseFocusRing", true).Colour("TextColor", kBlack).Colour("BackColor", kWhite)
        .Boolean("Enabled", true).String("Format", "").Boolean("Visible", true)
        .String("HelpTag", "").Boolean("AutoDeactivate", true).String("TextFont", "System")
        .Boolean("Bold", false).Boolean("Italic", false).Boolean("Underline", false)
        .String("CueText", "").String("Text", "").String("Mask", "").Boolean("ReadOnly", true)
        .Integer("LimitText", 0).Boolean("AcceptTabs", false).Integer("Alignment", 0)
        .Boolean("AutomaticallyCheckSpelling", false).String("DataSource", "")
        .String("DataField", "").String("InitialParent", "");
    return list;
}

PropertyList LabelProperties() {
    auto list = ControlProperties("StaticText1", 10, 16, 239, 20, 3);
    list.Integer("TextAlign", 0).Colour("TextColor", kBlack).Boolean("Multiline", false)
        .Boolean("Enabled", true).Boolean("Visible", true).Boolean("Selectable", false)
        .Boolean("Transparent", false).String("HelpTag", "").Boolean("AutoDeactivate", true)
        .String("TextFont", "System").Boolean("Bold", true).Boolean("Italic", false)
        .Boolean("Underline", false).String("DataSource", "").String("DataField", "")
        .String("InitialParent", "");
    return list;
}

// The path that the window shows for the stored save folder; "" when the store holds none.
std::string StoredPath() {
    const auto& folder = Need(gPref).mSaveFolder;
    return folder ? folder->UnixpathMBS() : std::string();
}

// A folder must still exist, and still be a folder, to be shown or stored.
bool IsExistingFolder(const FolderItemRef& item) {
    return item && item->Exists() && item->Directory();
}

void TellFolderRefused(const std::string& path, const std::string& why) {
    MsgBox(FillPlaceholders(Localize::kFolderRefused(""), {path, "", why}));
}

// Whole sentences for each case, so that a translation never has to join pieces.
void TellNotKept(const std::string& path, const SettingsWrite& write) {
    const bool named = !write.file.empty();
    const bool why = !write.reason.empty();
    const std::string text = named ? (why ? Localize::kNotKeptInFileWhy("") : Localize::kNotKeptInFile(""))
                                   : (why ? Localize::kNotKeptWhy("") : Localize::kNotKept(""));
    MsgBox(FillPlaceholders(text, {path, write.file, write.reason}));
}

// A folder whose path the settings file cannot hold is refused, and the old one stays; once
// stored, the folder serves until the program quits even when the file cannot be written.
void StoreSaveFolder(const FolderItemRef& folder) {
    const std::string path = folder->UnixpathMBS();
    if (const std::string why = WhySaveFolderCannotBeKept(path); !why.empty()) {
        TellFolderRefused(path, why);
        return;
    }
    Need(gPref).mSaveFolder = folder;
    if (const auto write = gPref->WriteData(); !write.written) TellNotKept(path, write);
}

}  // namespace

void PrefWin::Layout() {
    Title(Localize::kPreferences(""));
    _SetProperties(*this, FixedWindowProperties(400, 200, 0));
}

void PrefWin::CreateControls() {
    _CreateControls0();
}

void PrefWin::_CreateControls0() {
    auto self = std::static_pointer_cast<PrefWinClass>(shared_from_this());

    AddNewControl<::PushButton>(*this, "PushButton1");
    Need(PushButton1()).TextUnit(0);
    _SetProperties(Need(PushButton1()), ButtonProperties("PushButton1", 300, 160, 80, 0, "OK"));
    RuntimeAddEventHandler(PushButton1(), "Action",
                           RuntimeCreateDelegate(&PrefWin::PushButton1_Action, self, "( PushButton )"));

    AddNewControl<::PushButton>(*this, "PushButton2");
    Need(PushButton2()).Caption(Localize::kCancel(""));
    Need(PushButton2()).TextUnit(0);
    _SetProperties(Need(PushButton2()), ButtonProperties("PushButton2", 197, 160, 80, 1, std::nullopt));
    RuntimeAddEventHandler(PushButton2(), "Action",
                           RuntimeCreateDelegate(&PrefWin::PushButton2_Action, self, "( PushButton )"));

    AddNewControl<::TextField>(*this, "TextField1");
    Need(TextField1()).TextSize(12.0f);
    Need(TextField1()).TextUnit(0);
    _SetProperties(Need(TextField1()), PathFieldProperties());
    RuntimeAddEventHandler(TextField1(), "Open",
                           RuntimeCreateDelegate(&PrefWin::TextField1_Open, self, "( TextField )"));

    AddNewControl<::Label>(*this, "StaticText1");
    Need(StaticText1()).Text(Localize::kSaveFolderS(""));
    Need(StaticText1()).TextSize(12.0f);
    Need(StaticText1()).TextUnit(0);
    _SetProperties(Need(StaticText1()), LabelProperties());

    AddNewControl<::PushButton>(*this, "PushButton3");
    Need(PushButton3()).Caption(Localize::kSelect(""));
    Need(PushButton3()).TextUnit(0);
    _SetProperties(Need(PushButton3()), ButtonProperties("PushButton3", 289, 16, 90, 4, std::nullopt));
    RuntimeAddEventHandler(PushButton3(), "Action",
                           RuntimeCreateDelegate(&PrefWin::PushButton3_Action, self, "( PushButton )"));
}

std::shared_ptr<::PushButton> PrefWin::PushButton1() {
    return RuntimeCheckCast<::PushButton>(_ControlByName("PushButton1"));
}

std::shared_ptr<::PushButton> PrefWin::PushButton2() {
    return RuntimeCheckCast<::PushButton>(_ControlByName("PushButton2"));
}

std::shared_ptr<::TextField> PrefWin::TextField1() {
    return RuntimeCheckCast<::TextField>(_ControlByName("TextField1"));
}

std::shared_ptr<::Label> PrefWin::StaticText1() {
    return RuntimeCheckCast<::Label>(_ControlByName("StaticText1"));
}

std::shared_ptr<::PushButton> PrefWin::PushButton3() {
    return RuntimeCheckCast<::PushButton>(_ControlByName("PushButton3"));
}

// OK: store the shown folder when it differs from the stored one and is still there.
void PrefWin::PushButton1_Action(std::shared_ptr<::PushButton>) {
    if (RuntimeStringCompare(StoredPath(), Need(TextField1()).Text()) != 0) {
        auto folder = PathToFolderItemMBS(Need(TextField1()).Text());
        if (IsExistingFolder(folder)) StoreSaveFolder(folder);
    }
    Close();
}

void PrefWin::PushButton2_Action(std::shared_ptr<::PushButton>) {
    Close();
}

void PrefWin::TextField1_Open(std::shared_ptr<::TextField> field) {
    Need(field).Text(StoredPath());
}

// Select: only shows the picked folder; OK decides whether it is stored.
void PrefWin::PushButton3_Action(std::shared_ptr<::PushButton>) {
    auto folder = SelectFolder(Need(gPref).mSaveFolder);
    if (IsExistingFolder(folder)) Need(TextField1()).Text(folder->UnixpathMBS());
}

std::shared_ptr<PrefWinClass> PrefWin() {
    return _ImplicitWindowInstance<PrefWinClass>();
}

void _RegisterPrefWin() {
    RuntimeRegisterClass({PrefWinClass::kClassName, "Window",
                          {_PublicMethod("Layout"),
                           _PublicMethod("CreateControls"),
                           _HiddenMethod("_CreateControls0"),
                           _PublicMethod("PushButton1", "% as PushButton"),
                           _PublicMethod("PushButton2", "% as PushButton"),
                           _PublicMethod("TextField1", "% as TextField"),
                           _PublicMethod("StaticText1", "% as Label"),
                           _PublicMethod("PushButton3", "% as PushButton"),
                           _PublicMethod("PushButton1_Action", "( PushButton )"),
                           _PublicMethod("PushButton2_Action", "( PushButton )"),
                           _PublicMethod("TextField1_Open", "( TextField )"),
                           _PublicMethod("PushButton3_Action", "( PushButton )")},
                          {{"__Scope", "Public"}}});
}
