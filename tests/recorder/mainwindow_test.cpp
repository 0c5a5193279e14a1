/*
 * Tests for the main window RecTextWin, driven through the RecorderTest fixture, whose Window()
 * keeps handing back the same window until it is closed. They cover the window's designed state,
 * its menu item accessors, the seven items of tb() and how clicks on them dispatch, and closing
 * and reopening with a fresh window. They also cover the voice drop-down menu, listed once from
 * real espeak-ng voice files and once from a ScriptedCatalog set with _SetVoiceCatalogForTesting
 * before Window() is called. The helpers Button, VoiceButton and VoiceEntries read tb() items and
 * the voice menu as (text, tag) pairs. FileManager captures the folders the window asks the
 * desktop to open.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <thread>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "MenuBar1.h"
#include "RecorderFixture.h"

namespace {

// Forty repetitions make a text long enough that speech started with it is still going when the
// checks after it run.
std::string LongText() {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "This sentence is spoken for a while. ";
    return text;
}
const std::string kLongText = LongText();

// Reads item index of tb() and casts it with RuntimeCheckCast to ToolButton; index 1 is VoiceItem,
// as ToolbarHoldsSevenItemsInOrder checks.
ToolButtonRef Button(const std::shared_ptr<class RecTextWin>& window, std::int32_t index) {
    return RuntimeCheckCast<ToolButton>(Need(window->tb()).Item(index));
}

ToolButtonRef VoiceButton(const std::shared_ptr<class RecTextWin>& window) { return Button(window, 1); }

// Returns one (Text, Tag as string) pair per item of the voice button's drop-down menu, in menu
// order; a menu with no items gives an empty vector.
std::vector<std::pair<std::string, std::string>> VoiceEntries(const std::shared_ptr<class RecTextWin>& window) {
    auto menu = Need(VoiceButton(window)).DropDownMenu();
    std::vector<std::pair<std::string, std::string>> entries;
    for (std::int32_t i = 0; i < Need(menu).Count(); ++i)
        entries.emplace_back(menu->Item(i)->Text(), VariantToString(menu->Item(i)->Tag()));
    return entries;
}

using MainWindowTest = RecorderTest;

// Stands in for the desktop's file manager: Qt hands it the URLs that would be opened.
class FileManager : public QObject {
    Q_OBJECT
public:
    // Registering for the "file" scheme sends every file URL that QDesktopServices::openUrl is
    // given to Open instead of to the desktop; the destructor unregisters, so later tests open
    // nothing through this object.
    FileManager() { QDesktopServices::setUrlHandler("file", this, "Open"); }
    ~FileManager() override { QDesktopServices::unsetUrlHandler("file"); }
    // Local paths in the order they were opened.
    std::vector<std::string> opened;

public slots:
    void Open(const QUrl& url) { opened.push_back(url.toLocalFile().toStdString()); }
};

// Besides the designed title, size and text, opening must report nothing through messages_.
TEST_F(MainWindowTest, OpensAsDesigned) {
    auto window = Window();
    EXPECT_EQ(window->Title(), "Quoravellian");
    EXPECT_TRUE(window->Visible());
    EXPECT_EQ(window->Width(), 340);
    EXPECT_EQ(window->Height(), 100);
    EXPECT_EQ(Need(window->EditField1()).Text(), "Hello speech quoravellian !");
    EXPECT_EQ(window->MenuBar(), std::static_pointer_cast<MenuBar>(::MenuBar1()));
    ASSERT_TRUE(window->n);
    EXPECT_TRUE(messages_.empty());

    // A second Window() while the first is open yields the same window and the same n, not a new
    // one.
    auto again = Window();
    EXPECT_EQ(again, window);
    EXPECT_EQ(again->n, window->n);
}

TEST_F(MainWindowTest, MenuItemAccessorsReturnTheBarsItems) {
    auto window = Window();
    auto bar = ::MenuBar1();
    EXPECT_EQ(window->File閉じる(), bar->_Lookup("File閉じる"));
    EXPECT_EQ(window->kFilekRecAndSave(), bar->_Lookup("kFilekRecAndSave"));
    EXPECT_EQ(window->EditSelectAll()->Text(), "Select &All");
    EXPECT_TRUE(window->FileQuit());
    EXPECT_TRUE(window->File環境設定());
    EXPECT_TRUE(window->kFileQuoravellianについて());

    // Event_EnableMenuItems must re-enable File閉じる even after it was disabled by hand.
    window->File閉じる()->Enabled(false);
    window->Event_EnableMenuItems();
    EXPECT_TRUE(window->File閉じる()->Enabled());
}

TEST_F(MainWindowTest, ToolbarHoldsSevenItemsInOrder) {
    // mayHaveIcon only matters when false: the test then asserts there is no icon, and items
    // marked true are not checked for one either way. The style numbers are compared as they
    // stand.
    struct Row {
        const char* name;
        std::int32_t style;
        const char* caption;
        bool mayHaveIcon;
    };
    const Row rows[] = {{"PrefItem", 0, "Preferences", true}, {"VoiceItem", 3, "Voice", true},
                        {"SepItem1", 1, "Sep1", false},       {"SpeechItem", 0, "Speech", true},
                        {"RecordItem", 0, "Rec (Save)", true}, {"ToolItem4", 6, "Untitled", false},
                        {"FolderItem", 0, "Folder", true}};
    auto window = Window();
    auto& toolbar = Need(window->tb());
    ASSERT_EQ(toolbar.Count(), 7);
    // Same order as rows, so each named member of tb() must be the very object found at its index.
    const ToolButtonRef fields[] = {toolbar.PrefItem,   toolbar.VoiceItem, toolbar.SepItem1, toolbar.SpeechItem,
                                    toolbar.RecordItem, toolbar.ToolItem4, toolbar.FolderItem};
    for (std::int32_t i = 0; i < 7; ++i) {
        auto button = Button(window, i);
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(button, fields[i]);
        EXPECT_EQ(button->Name(), rows[i].name);
        EXPECT_EQ(button->Style(), rows[i].style);
        EXPECT_EQ(button->Caption(), rows[i].caption);
        EXPECT_TRUE(button->Enabled());
        EXPECT_EQ(button->HelpTag(), "");
        if (!rows[i].mayHaveIcon) {
            EXPECT_FALSE(button->Icon());
        }
    }
}

// Closing through the menu handler must drop the implicit window, and releasing the last reference
// must destroy its synthesizer and end all speech. The next Window() then has to rebuild the text,
// the voice and the voice menu from scratch.
TEST_F(MainWindowTest, CloseThenOpenBuildsAFreshWindowAndStopsTheOldSpeech) {
    auto first = Window();
    Need(first->EditField1()).Text("typed text");
    std::weak_ptr<NSSpeechSynthesizerMBS> firstSynthesizer = first->n;
    auto firstMenu = VoiceButton(first)->DropDownMenu();
    first->n->startSpeakingString(kLongText);
    ASSERT_TRUE(first->n->isSpeaking());

    EXPECT_EQ(first->_MenuHandler("File閉じる")->Invoke({}), Variant(true));
    EXPECT_FALSE(_GetImplicitWindow(RecTextWin::kClassName));
    // The test's own shared_ptr is the last holder; without this reset the weak_ptr below could
    // not expire.
    first.reset();
    EXPECT_TRUE(firstSynthesizer.expired());
    EXPECT_FALSE(NSSpeechSynthesizerMBS::isAnyApplicationSpeaking());

    auto second = Window();
    EXPECT_EQ(Need(second->EditField1()).Text(), "Hello speech quoravellian !");
    ASSERT_TRUE(second->n);
    // A separate synthesizer set to the same voice gives the identifier string voice() reports, so
    // the expected value is not hard-coded.
    auto reference = std::make_shared<NSSpeechSynthesizerMBS>();
    reference->Constructor();
    ASSERT_TRUE(reference->setVoice("com.apple.speech.synthesis.voice.Alex"));
    EXPECT_EQ(second->n->voice(), reference->voice());
    EXPECT_NE(VoiceButton(second)->DropDownMenu(), firstMenu);
    // The rebuilt menu has one entry per available voice.
    EXPECT_EQ(VoiceEntries(second).size(), std::size_t(NSSpeechSynthesizerMBS::availableVoicesCount()));
}

// espeak-ng's voices are the files below the "lang" folder of the data folder that
// ESPEAK_DATA_PATH names; set for the life of this object.
class EspeakVoicesFolder {
public:
    // Members start in declaration order, so data_ exists before lang_ is built from its path, and
    // before_ holds the old value before qputenv replaces it. mkpath creates the
    // espeak-ng-data/lang folders inside the temporary folder.
    EspeakVoicesFolder() : before_(qgetenv("ESPEAK_DATA_PATH")), lang_(data_.filePath("espeak-ng-data/lang")) {
        QDir().mkpath(lang_.path());
        qputenv("ESPEAK_DATA_PATH", data_.path().toLocal8Bit());
    }
    ~EspeakVoicesFolder() {
        // qgetenv gives a null array when the variable was unset, so unset is restored as unset
        // rather than as an empty value.
        if (before_.isNull()) qunsetenv("ESPEAK_DATA_PATH");
        else qputenv("ESPEAK_DATA_PATH", before_);
    }
    // Writes a voice file holding "name <name>" and "language en" lines; false if the file cannot
    // be opened or nothing was written.
    bool Install(const char* file, const char* name) {
        QFile voice(lang_.filePath(file));
        return voice.open(QIODevice::WriteOnly) && voice.write(QByteArray("name ") + name + "\nlanguage en\n") > 0;
    }
    bool Remove(const char* file) { return lang_.remove(file); }
    // Install and Remove are only meaningful when the temporary folder and its lang folder exist.
    bool Valid() const { return data_.isValid() && lang_.exists(); }

private:
    // Deleted, with the voice files in it, when this object is destroyed.
    QTemporaryDir data_;
    QByteArray before_;
    QDir lang_;
};

// The voice menu's espeak-ng entries, sorted.
std::vector<std::pair<std::string, std::string>> EspeakEntries(const std::shared_ptr<class RecTextWin>& window) {
    // Keeps only entries whose tag starts with "espeak-ng/". Sorting by name and then identifier
    // makes the comparison independent of menu order and of other engines' voices.
    std::vector<std::pair<std::string, std::string>> entries;
    for (auto& entry : VoiceEntries(window))
        if (entry.second.starts_with("espeak-ng/")) entries.push_back(entry);
    std::sort(entries.begin(), entries.end());
    return entries;
}

// A window's voices are listed on a thread: handles events until the voice is listed, at most 10 s.
bool Listed(const char* identifier) {
    // Polls attributesForVoice until it knows the identifier; processEvents lets queued events be
    // handled between polls, and 5 ms sleeps keep the loop from spinning.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!NSSpeechSynthesizerMBS::attributesForVoice(identifier)) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Voices installed before a window opens are listed by it, and a voice added or removed afterwards
// only shows up in a window opened later.
TEST_F(MainWindowTest, EachWindowListsTheVoicesInstalledWhenItOpens) {
    EspeakVoicesFolder voices;
    ASSERT_TRUE(voices.Valid());
    ASSERT_TRUE(voices.Install("kept", "Kept"));
    ASSERT_TRUE(voices.Install("removed", "Removed"));
    auto first = Window();
    ASSERT_TRUE(Listed("espeak-ng/kept"));
    using Entries = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(EspeakEntries(first), (Entries{{"Kept", "espeak-ng/kept"}, {"Removed", "espeak-ng/removed"}}));

    ASSERT_TRUE(voices.Install("added", "Added"));
    ASSERT_TRUE(voices.Remove("removed"));
    // Close and reset so the next Window() builds a new window instead of returning this one.
    first->Close();
    first.reset();

    auto second = Window();
    ASSERT_TRUE(Listed("espeak-ng/added"));
    EXPECT_EQ(EspeakEntries(second), (Entries{{"Added", "espeak-ng/added"}, {"Kept", "espeak-ng/kept"}}));
    EXPECT_TRUE(second->n->setVoice("espeak-ng/added"));
    // The removed voice is no longer settable, not just absent from the menu.
    EXPECT_FALSE(second->n->setVoice("espeak-ng/removed"));
}

// A listing of the voices waits while espeak-ng speaks a piece aloud, seconds long: a window
// opened meanwhile does not wait for it, and lists the voices of the last listing.
TEST_F(MainWindowTest, AWindowOpensWithoutWaitingForAListing) {
    auto first = Window();
    // The entries of the last completed listing, which the second window must show unchanged.
    const auto lastList = VoiceEntries(first);
    first->Close();
    first.reset();
    NSSpeechSynthesizerMBS speaker;
    speaker.Constructor();
    ASSERT_TRUE(speaker.setVoice("espeak-ng/gmw/en-US"));
    // Speech on espeak-ng starts, then after 0.2 s a new listing is requested, which then waits on
    // that speech; the second delay gives it time to start waiting.
    speaker.startSpeakingString(kLongText);
    DelayMBS(0.2);
    NSSpeechSynthesizerMBS::_ListVoicesAgain();
    QCoreApplication::processEvents();
    DelayMBS(0.2);

    const auto start = std::chrono::steady_clock::now();
    auto second = Window();
    EXPECT_EQ(VoiceEntries(second), lastList);
    // Opening has to take under 500 ms while the speaker is still talking, so the second window
    // cannot have waited for the new listing.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_TRUE(speaker.isSpeaking());
    speaker.stopSpeaking();
}

// A voice list the test controls; Count answers from a script, then with the list's size.
class ScriptedCatalog : public VoiceCatalog {
public:
    // A voice with hasAttributes false is counted and has an identifier, but Attributes returns
    // nullptr for it.
    struct Voice {
        std::string identifier, name;
        bool hasAttributes = true;
    };
    ScriptedCatalog(std::vector<Voice> voices, std::deque<std::int32_t> counts = {})
        : voices_(std::move(voices)), counts_(std::move(counts)) {}
    // Each call increments counted. Scripted values are used front first and then the real size:
    // with counts {3, 3, 1} and three voices the calls return 3, 3, 1, then 3 from then on.
    std::int32_t Count() override {
        ++counted;
        if (counts_.empty()) return static_cast<std::int32_t>(voices_.size());
        auto count = counts_.front();
        counts_.pop_front();
        return count;
    }
    // at() throws std::out_of_range for an index past the list, so a count larger than the list
    // fails loudly.
    std::string Identifier(std::int32_t index) override { return voices_.at(index).identifier; }
    // Returns the first voice with that identifier that has attributes, built with its name and
    // language "en"; otherwise nullptr.
    NSVoiceRef Attributes(std::string_view identifier) override {
        for (const auto& voice : voices_)
            if (voice.identifier == identifier && voice.hasAttributes)
                return std::make_shared<NSVoiceMBS>(voice.identifier, voice.name, "en");
        return nullptr;
    }
    // Number of Count calls so far, read by tests to tell whether a listing has taken place.
    int counted = 0;

private:
    std::vector<Voice> voices_;
    std::deque<std::int32_t> counts_;
};

struct MenuCase {
    const char* label;
    std::vector<ScriptedCatalog::Voice> voices;
    std::deque<std::int32_t> counts;
    // Expected (name, identifier) pairs, in menu order.
    std::vector<std::pair<std::string, std::string>> entries;
};

// Lets gtest print a case by its label only.
void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.label; }

class VoiceMenuTest : public RecorderTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(VoiceMenuTest, ListsTheLibrarysVoices) {
    // The catalog is set before Window(), so the window's menu is built from it.
    _SetVoiceCatalogForTesting(std::make_shared<ScriptedCatalog>(GetParam().voices, GetParam().counts));
    EXPECT_EQ(VoiceEntries(Window()), GetParam().entries);
}

// With counts 3, 3, 1 the list shrinks during the listing and only A and B may appear. Two voices
// with one name are both kept, a voice without attributes is left out, and each case is named
// after its label.
INSTANTIATE_TEST_SUITE_P(
    Catalogs, VoiceMenuTest,
    ::testing::Values(
        MenuCase{"ThreeVoices", {{"id.a", "A"}, {"id.b", "B"}, {"id.c", "C"}}, {},
                 {{"A", "id.a"}, {"B", "id.b"}, {"C", "id.c"}}},
        MenuCase{"NoVoice", {}, {}, {}},
        MenuCase{"FewerWhileBuilding", {{"id.a", "A"}, {"id.b", "B"}, {"id.c", "C"}}, {3, 3, 1},
                 {{"A", "id.a"}, {"B", "id.b"}}},
        MenuCase{"TwoOfOneName", {{"id.1", "Same"}, {"id.2", "Same"}}, {}, {{"Same", "id.1"}, {"Same", "id.2"}}},
        MenuCase{"WithoutAttributesLeftOut", {{"id.a", "A"}, {"id.x", "X", false}, {"id.c", "C"}}, {},
                 {{"A", "id.a"}, {"C", "id.c"}}}),
    [](const auto& info) { return std::string(info.param.label); });

// Listing the voices starts a speech engine: the window opens without it, and the voice menu asks
// for the voices when it first opens.
TEST_F(MainWindowTest, TheVoiceMenuListsTheVoicesWhenItFirstOpens) {
    auto catalog = std::make_shared<ScriptedCatalog>(std::vector<ScriptedCatalog::Voice>{{"id.a", "A"}});
    _SetVoiceCatalogForTesting(catalog);
    auto window = Window();
    // The drop-down menu exists at once, but no Count call has been made until VoiceEntries reads
    // the menu.
    ASSERT_TRUE(VoiceButton(window)->DropDownMenu());
    EXPECT_EQ(catalog->counted, 0);
    EXPECT_EQ(VoiceEntries(window).size(), 1u);
    EXPECT_GT(catalog->counted, 0);
}

TEST_F(MainWindowTest, AMissingStartUpVoiceIsReportedOnceAndTheWindowWorksOn) {
    // Neither scripted voice is the start-up voice, so setting it fails.
    _SetVoiceCatalogForTesting(std::make_shared<ScriptedCatalog>(
        std::vector<ScriptedCatalog::Voice>{{"id.a", "A"}, {"id.b", "B"}}));
    auto window = Window();
    // The failure is reported exactly once, and the window still gets an n and a full voice menu.
    EXPECT_EQ(messages_, std::vector<std::string>{"Failed to set voice."});
    ASSERT_TRUE(window->n);
    EXPECT_EQ(VoiceEntries(window).size(), 2u);
    EXPECT_TRUE(window->n->setVoice("id.b"));
    // Switching to a listed voice afterwards adds no further message.
    EXPECT_EQ(messages_.size(), 1u);
}

TEST_F(MainWindowTest, ChoosingAVoiceSwitchesTheSynthesizer) {
    auto window = Window();
    auto voiceButton = VoiceButton(window);
    auto menu = Need(voiceButton->DropDownMenu());
    ASSERT_GE(menu.Count(), 2);
    auto chosen = menu.Item(1);
    // The chosen item must differ from the current voice, or the switch below would prove nothing.
    ASSERT_NE(VariantToString(chosen->Tag()), window->n->voice());

    Need(window->tb())._ChooseFromMenu(voiceButton, chosen);
    EXPECT_EQ(window->n->voice(), VariantToString(chosen->Tag()));

    // Three actions that must be ignored follow: an item with no text whose tag is a real voice,
    // an action from a button other than the voice button, and a tag naming no voice. Afterwards
    // the voice is unchanged and nothing is reported.
    const std::string before = window->n->voice();
    auto unnamed = RuntimeNewObject<MenuItem>();
    unnamed->Constructor("", StringToVariant(VariantToString(menu.Item(0)->Tag())));
    window->tb_DropDownMenuAction(window->tb(), voiceButton, unnamed);
    window->tb_DropDownMenuAction(window->tb(), Button(window, 0), menu.Item(0));
    auto unknown = RuntimeNewObject<MenuItem>();
    unknown->Constructor("Gone", StringToVariant("no.such.voice"));
    window->tb_DropDownMenuAction(window->tb(), voiceButton, unknown);
    EXPECT_EQ(window->n->voice(), before);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(MainWindowTest, EscapeStopsOnlyWhenPressed) {
    auto window = Window();
    // Escape counts as handled even with nothing to stop.
    EXPECT_TRUE(window->Event_KeyDown("\x1B"));  // silent: still handled

    window->n->startSpeakingString(kLongText);
    // Other keys are not handled and leave the speech running.
    EXPECT_FALSE(window->Event_KeyDown("a"));
    EXPECT_FALSE(window->Event_KeyDown("\r"));
    EXPECT_TRUE(window->n->isSpeaking());
    EXPECT_TRUE(window->Event_KeyDown("\x1B"));
    // Stopping is not immediate, so the test allows up to 2 s for silence.
    EXPECT_TRUE(WaitUntilSilent(*window->n, std::chrono::seconds(2)));
}

TEST_F(MainWindowTest, ToolbarClicksDispatchByName) {
    auto window = Window();
    auto& toolbar = Need(window->tb());
    gPref->mSaveFolder = nullptr;  // Folder with no save folder does nothing
    // None of these four clicks may start speech, and the Folder click must not open a folder
    // dialog when there is no save folder.
    for (auto button : {toolbar.VoiceItem, toolbar.SepItem1, toolbar.ToolItem4, toolbar.FolderItem}) {
        toolbar._Click(button);
        EXPECT_FALSE(window->n->isSpeaking()) << button->Name();
    }
    EXPECT_EQ(folderDialogs_, 0);

    // Speech takes the text of EditField1, so the long text keeps it going through the check.
    Need(window->EditField1()).Text(kLongText);
    toolbar._Click(toolbar.SpeechItem);
    EXPECT_TRUE(window->n->isSpeaking());
}

TEST_F(MainWindowTest, FolderOpensTheSaveFolderEvenWhenItIsGone) {
    FileManager fileManager;
    auto window = Window();
    auto& toolbar = Need(window->tb());
    // Three clicks follow: the real save folder, a path that does not exist, and no save folder.
    // Only the first two may reach the file manager, the missing one still opened by path.
    const std::string saveFolder = SaveFolder()->UnixpathMBS();
    toolbar._Click(toolbar.FolderItem);
    const std::string gone = saveFolder + "/gone";
    gPref->mSaveFolder = PathToFolderItemMBS(gone);
    toolbar._Click(toolbar.FolderItem);
    gPref->mSaveFolder = nullptr;
    toolbar._Click(toolbar.FolderItem);
    EXPECT_EQ(fileManager.opened, (std::vector<std::string>{saveFolder, gone}));
}

}  // namespace

#include "mainwindow_test.moc"
