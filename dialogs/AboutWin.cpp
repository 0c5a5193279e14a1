#include "AboutWin.h"

#include "DialogProperties.h"
#include "Localize.h"
#include "Pictures.h"

using AboutWinClass = class AboutWin;

namespace {
using namespace dialogs;
constexpr const char* kCopyrightNotice = "Copyright \u00A9 2026 Ostrel Utilities\rAll rights reserved.";

PropertyList NoticeProperties() {
    auto list = ControlProperties("StaticText1", 6, 153, 224, 40, 1);
    list.String("Text", kCopyrightNotice).Integer("TextAlign", 0).Colour("TextColor", kBlack)
        .Boolean("Multiline", false).Boolean("Enabled", true).Boolean("Visible", true)
        .Boolean("Selectable", false).Boolean("Transparent", false).String("HelpTag", "")
        .Boolean("AutoDeactivate", true).String("TextFont", "System").Boolean("Bold", true)
        .Boolean("Italic", false).Boolean("Underline", false).String("DataSource", "")
        .String("DataField", "").String("InitialParent", "");
    return list;
}

// The picture reaches 42 units above the content area and 14 below it.
PropertyList PictureProperties() {
    auto list = ControlProperties("Canvas1", 48, -42, 256, 256, 0);
    list.Boolean("TabStop", true).Boolean("Visible", true).String("HelpTag", "")
        .Boolean("AutoDeactivate", true).Boolean("Enabled", true).Boolean("UseFocusRing", true)
        .Boolean("AcceptFocus", false).Boolean("AcceptTabs", false).Boolean("DoubleBuffer", false)
        .Boolean("EraseBackground", true).String("InitialParent", "");
    return list;
}

}  // namespace

void AboutWin::Layout() {
    Title(Localize::kAboutQuoravellianM(""));
    _SetProperties(*this, FixedWindowProperties(330, 200, 1));
}

void AboutWin::CreateControls() {
    _CreateControls0();
}

void AboutWin::_CreateControls0() {
    AddNewControl<::Label>(*this, "StaticText1");
    Need(StaticText1()).TextSize(11.0f);
    Need(StaticText1()).TextUnit(0);
    _SetProperties(Need(StaticText1()), NoticeProperties());

    AddNewControl<::Canvas>(*this, "Canvas1");
    Need(Canvas1()).Backdrop(aboutquoravellian());
    _SetProperties(Need(Canvas1()), PictureProperties());
}

std::shared_ptr<::Label> AboutWin::StaticText1() {
    return RuntimeCheckCast<::Label>(_ControlByName("StaticText1"));
}

std::shared_ptr<::Canvas> AboutWin::Canvas1() {
    return RuntimeCheckCast<::Canvas>(_ControlByName("Canvas1"));
}

bool AboutWin::Event_MouseDown(std::int32_t, std::int32_t) {
    Close();
    return false;
}

std::shared_ptr<AboutWinClass> AboutWin() {
    return _ImplicitWindowInstance<AboutWinClass>();
}

void _RegisterAboutWin() {
    RuntimeRegisterClass({AboutWinClass::kClassName, "Window",
                          {_PublicMethod("Layout"),
                           _PublicMethod("CreateControls"),
                           _HiddenMethod("_CreateControls0"),
                           _PublicMethod("StaticText1", "% as Label"),
                           _PublicMethod("Canvas1", "% as Canvas"),
                           _PublicMethod("Event_MouseDown", "( Integer, Integer ) as Boolean")},
                          {{"__Scope", "Public"}}});
}
