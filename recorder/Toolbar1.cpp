#include "Toolbar1.h"

#include "App.h"
#include "Globals.h"
#include "Localize.h"
#include "Pictures.h"
#include "PrefClass.h"
#include "RecTextWin.h"

namespace {
constexpr std::int32_t kPushButton = 0;
constexpr std::int32_t kSeparator = 1;
constexpr std::int32_t kDropDownButton = 3;
constexpr std::int32_t kFlexibleSpace = 6;

// A new button, set up in the item order Name, Style, Enabled, Caption, HelpTag, Icon, and
// appended to the toolbar.
ToolButtonRef AddButton(Toolbar& toolbar, const char* name, std::int32_t style, std::string caption,
                        PictureRef (*icon)()) {
    auto button = RuntimeNewObject<ToolButton>();
    button->Name(name);
    button->Style(style);
    button->Enabled(true);
    button->Caption(std::move(caption));
    button->HelpTag("");
    if (icon) button->Icon(icon());
    toolbar.Append(button);
    return button;
}

bool Same(std::string_view left, std::string_view right) { return RuntimeStringCompare(left, right) == 0; }

// One entry per installed voice, in the library's order; the count is asked anew before every
// pass. A voice without attributes has no name to show and is left out.
void AppendVoices(MenuItem& root) {
    for (std::int32_t j = 0; j <= NSSpeechSynthesizerMBS::availableVoicesCount() - 1; ++j) {
        const std::string identifier = NSSpeechSynthesizerMBS::availableVoice(j);
        auto attributes = NSSpeechSynthesizerMBS::attributesForVoice(identifier);
        if (!attributes) continue;
        auto entry = RuntimeNewObject<MenuItem>();
        entry->Constructor(attributes->Name(), Variant{});
        entry->Tag(StringToVariant(identifier));
        root.Append(entry);
    }
}

// The voice menu's root, for the voices installed as the window opens. Its entries are made when
// the menu first opens: the library lists the voices again on a thread of its own, which the
// window never waits for; a menu opened before that listing has ended shows the last list.
MenuItemRef VoiceMenu() {
    NSSpeechSynthesizerMBS::_ListVoicesAgain();
    auto root = RuntimeNewObject<MenuItem>();
    root->Constructor();
    root->_FillWhenNeeded(AppendVoices);
    return root;
}
}  // namespace

Toolbar1::~Toolbar1() {
    PrefItem = nullptr;
    VoiceItem = nullptr;
    SepItem1 = nullptr;
    SpeechItem = nullptr;
    RecordItem = nullptr;
    ToolItem4 = nullptr;
    FolderItem = nullptr;
}

void Toolbar1::Constructor() {
    RectControl::Constructor();
    PrefItem = AddButton(*this, "PrefItem", kPushButton, Localize::kPreferences(""), &Prefs_General);
    VoiceItem = AddButton(*this, "VoiceItem", kDropDownButton, Localize::kVoice(""), &voice);
    SepItem1 = AddButton(*this, "SepItem1", kSeparator, "Sep1", nullptr);
    SpeechItem = AddButton(*this, "SpeechItem", kPushButton, Localize::kSpeech(""), &Prefs_AudioDriver);
    RecordItem = AddButton(*this, "RecordItem", kPushButton, Localize::kRecAndSave(""), &Record1BN);
    ToolItem4 = AddButton(*this, "ToolItem4", kFlexibleSpace, "Untitled", nullptr);
    FolderItem = AddButton(*this, "FolderItem", kPushButton, Localize::kFolder(""), &icnFolder);
}

void RecTextWin::tb_Open(std::shared_ptr<Toolbar1> toolbar) {
    (void)toolbar;
    const std::int32_t count = Need(tb()).Count();
    for (std::int32_t i = count - 1; i >= 0; --i) {
        auto item = Need(tb()).Item(i);
        if (!RuntimeObjectIsa(item, ToolButton::kClassName)) continue;
        auto button = RuntimeCheckCast<ToolButton>(item);
        if (!Same(button->Name(), "VoiceItem")) continue;
        button->DropDownMenu(VoiceMenu());
    }
}

void RecTextWin::tb_Action(std::shared_ptr<Toolbar1> toolbar, ToolItemRef item) {
    (void)toolbar;
    const std::string name = Need(RuntimeCheckCast<ToolButton>(item)).Name();
    if (Same(name, "PrefItem")) {
        Need(App()).DoPreferences();
    } else if (Same(name, "FolderItem")) {
        OpenSaveFolder();
    } else if (Same(name, "SpeechItem")) {
        DoSpeech();
    } else if (Same(name, "RecordItem")) {
        DoRecAndSave();
    }
}

// A save folder that no longer exists is still handed over; with none at all nothing happens.
void RecTextWin::OpenSaveFolder() {
    auto folder = Need(gPref).mSaveFolder;
    if (folder) folder->Launch(true);
}

void RecTextWin::tb_DropDownMenuAction(std::shared_ptr<Toolbar1> toolbar, ToolItemRef item,
                                       MenuItemRef entry) {
    (void)toolbar;
    if (!Same(Need(RuntimeCheckCast<ToolButton>(item)).Name(), "VoiceItem")) return;
    if (Same(Need(entry).Text(), "")) return;
    Need(n).setVoice(VariantToString(entry->Tag()));
}

void _RegisterToolbar1() {
    auto field = [](const char* name) { return _PublicProperty(name, "ToolButton"); };
    RuntimeRegisterClass({"Toolbar1",
                          "Toolbar",
                          {_PublicMethod("Constructor"),
                           field("PrefItem"), field("VoiceItem"), field("SepItem1"), field("SpeechItem"),
                           field("RecordItem"), field("ToolItem4"), field("FolderItem")},
                          {}});
}
