/*
 * Tests the Preferences window, which edits the save folder held by the global store gPref and
 * writes it to a one-line settings file. SetUp deletes that file and builds a fresh store, whose
 * Constructor leaves a settings file in place. It records the store's initial folder path and a
 * second folder under HOME, backdates the file, and routes message boxes into messages_. Tests
 * answer Select through a folder-selection hook, push Select (PushButton3), OK (PushButton1) or
 * Cancel (PushButton2), and check the store, the file's bytes and time stamp, and the messages
 * shown.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "Framework.h"
#include "Globals.h"
#include "PrefClass.h"
#include "PrefWin.h"
#include "Speech.h"
#include "TestTranslation.h"

namespace fs = std::filesystem;
using PrefWinClass = class PrefWin;

namespace {

// Holds both bytes and modification time, so equality also rules out a rewrite with the same
// bytes.
struct FileState {
    std::string bytes;
    fs::file_time_type modified;
    bool operator==(const FileState&) const = default;
};

class PrefWinTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        _RegisterFrameworkClasses();
        _RegisterPrefClass();
        _RegisterPrefWin();
    }

    void SetUp() override {
        fs::remove(SettingsFile());
        auto store = std::make_shared<PrefClass>();
        store->Constructor();
        gPref = store;
        // desktop_ holds the initial folder's path, which later checks expect to find unchanged.
        desktop_ = Need(gPref->mSaveFolder).UnixpathMBS();
        other_ = MakeFolder("Recordings");
        // An old time stamp, so that any rewrite of the file shows.
        fs::last_write_time(SettingsFile(), fs::file_time_type::clock::now() - std::chrono::hours(1));
        // Message box texts are collected here and shown nowhere, so tests can count and read
        // them.
        _SetMsgBoxHookForTesting([this](std::string_view text) { messages_.emplace_back(text); });
    }

    void TearDown() override {
        if (auto window = _GetImplicitWindow(PrefWin::kClassName)) window->Close();
        _SetSelectFolderHookForTesting(nullptr);
        _SetMsgBoxHookForTesting(nullptr);
        // Drops the store so that each SetUp starts from its own store.
        gPref = nullptr;
    }

    static fs::path Home() { return std::getenv("HOME"); }
    static fs::path SettingsFile() {
        return fs::path(std::getenv("XDG_CONFIG_HOME")) / "Ostrel Utilities" / "Quoravellian" /
               "Quoravellian.txt";
    }
    static std::string MakeFolder(const std::string& name) {
        fs::create_directories(Home() / name);
        return (Home() / name).string();
    }
    static FileState Settings() {
        std::ifstream in(SettingsFile(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return {bytes.str(), fs::last_write_time(SettingsFile())};
    }
    static void AnswerSelectFolder(const std::string& path) {
        // An empty path makes the hook return null, which the tests use to stand for a cancelled
        // dialog.
        auto item = path.empty() ? nullptr : PathToFolderItemMBS(path);
        _SetSelectFolderHookForTesting([item] { return item; });
    }
    static std::string FieldText(const std::shared_ptr<PrefWinClass>& window) {
        return Need(Need(window).TextField1()).Text();
    }

    std::string desktop_;
    std::string other_;
    std::vector<std::string> messages_;
};

// Every way of leaving the path field at the stored folder, or at a folder that is gone by OK.
struct UnchangedCase {
    const char* name;
    std::optional<std::string> storedFolderName;  // a stored folder that does not exist
    // How Select is used before OK: not at all, cancelled, answered with the stored folder,
    // answered with a path that does not exist, or answered with other_, which is then removed
    // before OK.
    enum { NoSelect, Cancelled, Same, Missing, OtherRemovedBeforeOk } select;
};

void PrintTo(const UnchangedCase& unchanged, std::ostream* out) { *out << unchanged.name; }

class PrefWinOkWithoutChange : public PrefWinTest, public ::testing::WithParamInterface<UnchangedCase> {};

TEST_P(PrefWinOkWithoutChange, StoresAndWritesNothingAndCloses) {
    const auto& param = GetParam();
    // Points the store at a folder that was never created.
    if (param.storedFolderName) gPref->mSaveFolder = PathToFolderItemMBS((Home() / *param.storedFolderName).string());
    const auto stored = gPref->mSaveFolder;
    const auto storedPath = stored->UnixpathMBS();
    // Taken before the window opens, to compare against after OK.
    const auto before = Settings();

    auto window = ::PrefWin();
    EXPECT_EQ(FieldText(window), storedPath);
    std::string expectedField = storedPath;
    switch (param.select) {
    case UnchangedCase::NoSelect: break;
    case UnchangedCase::Cancelled: AnswerSelectFolder(""); break;
    case UnchangedCase::Same: AnswerSelectFolder(storedPath); break;
    case UnchangedCase::Missing: AnswerSelectFolder((Home() / "Nowhere").string()); break;
    // Only an existing folder different from the stored one changes the field. The cancelled, same
    // and missing answers leave it at the stored path, as checked below.
    case UnchangedCase::OtherRemovedBeforeOk: AnswerSelectFolder(other_); expectedField = other_; break;
    }
    if (param.select != UnchangedCase::NoSelect) window->PushButton3()->Push();
    EXPECT_EQ(FieldText(window), expectedField);
    // The folder is removed after Select but before OK, so OK finds the picked folder gone.
    if (param.select == UnchangedCase::OtherRemovedBeforeOk) fs::remove(other_);

    window->PushButton1()->Push();

    EXPECT_TRUE(window->IsClosed());
    EXPECT_EQ(_GetImplicitWindow(PrefWin::kClassName), nullptr);
    EXPECT_EQ(gPref->mSaveFolder, stored);
    // Both the bytes and the time stamp match, so OK wrote nothing.
    EXPECT_EQ(Settings(), before);
    EXPECT_EQ(messages_, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrefWinOkWithoutChange,
    ::testing::Values(UnchangedCase{"OkAtOnce", std::nullopt, UnchangedCase::NoSelect},
                      UnchangedCase{"SelectTheStoredFolder", std::nullopt, UnchangedCase::Same},
                      UnchangedCase{"SelectCancelled", std::nullopt, UnchangedCase::Cancelled},
                      UnchangedCase{"SelectGivesMissingFolder", std::nullopt, UnchangedCase::Missing},
                      UnchangedCase{"PickedFolderRemovedBeforeOk", std::nullopt,
                                    UnchangedCase::OtherRemovedBeforeOk},
                      UnchangedCase{"StoredFolderGoneOkAtOnce", "Gone", UnchangedCase::NoSelect}),
    [](const auto& info) { return std::string(info.param.name); });

// The store's state before Select and OK: the Desktop, nothing, or a folder that is gone.
enum class Stored { Desktop, Nil, Gone };

const char* StoredName(Stored stored) {
    switch (stored) {
    case Stored::Desktop: return "Desktop";
    case Stored::Nil: return "NoSaveFolder";
    case Stored::Gone: return "StoredFolderGone";
    }
    // Never reached for the three values; it lets the function return on every path.
    return "";
}
void PrintTo(Stored stored, std::ostream* out) { *out << StoredName(stored); }

class PrefWinSelectAndOk : public PrefWinTest, public ::testing::WithParamInterface<Stored> {};

TEST_P(PrefWinSelectAndOk, StoresPickedFolderAndWritesItsPath) {
    // Nil empties the store; Gone points it at a folder that was never created.
    if (GetParam() == Stored::Nil) gPref->mSaveFolder = nullptr;
    if (GetParam() == Stored::Gone) gPref->mSaveFolder = PathToFolderItemMBS((Home() / "Gone").string());
    AnswerSelectFolder(other_);

    auto window = ::PrefWin();
    if (GetParam() == Stored::Nil) {
        // With no stored folder, the field starts empty.
        EXPECT_EQ(FieldText(window), "");
    }
    window->PushButton3()->Push();
    EXPECT_EQ(FieldText(window), other_);
    window->PushButton1()->Push();

    EXPECT_TRUE(window->IsClosed());
    ASSERT_NE(gPref->mSaveFolder, nullptr);
    EXPECT_EQ(gPref->mSaveFolder->UnixpathMBS(), other_);
    // The file holds exactly the path followed by one line feed.
    EXPECT_EQ(Settings().bytes, other_ + "\n");
    EXPECT_EQ(messages_, std::vector<std::string>{});
    auto next = ::PrefWin();
    // A new window is opened, and it shows the stored choice.
    EXPECT_NE(next, window);
    EXPECT_EQ(FieldText(next), other_);
}

INSTANTIATE_TEST_SUITE_P(Stores, PrefWinSelectAndOk,
                         ::testing::Values(Stored::Desktop, Stored::Nil, Stored::Gone),
                         [](const auto& info) { return std::string(StoredName(info.param)); });

// A folder whose path the one-line settings file cannot hold is refused in words, and the old
// save folder stays.
TEST_F(PrefWinTest, OkRefusesAFolderTheSettingsFileCannotHold) {
    struct Case {
        const char* name;
        std::string folderName;
        const char* why;
    };
    // Each case is a folder name containing a line break, or ending in CR, together with the word
    // the refusal message must contain.
    const Case cases[] = {
        {"LF inside", "Two\nlines", "line break"},
        {"CR LF inside", "Two\r\nlines", "line break"},
        {"CR at the end", "Ends in CR\r", "carriage return"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages_.clear();
        const auto stored = gPref->mSaveFolder;
        const auto before = Settings();
        // The folder really exists, so the refusal can only come from the characters in its path.
        const std::string picked = MakeFolder(c.folderName);
        AnswerSelectFolder(picked);

        auto window = ::PrefWin();
        window->PushButton3()->Push();
        window->PushButton1()->Push();

        EXPECT_TRUE(window->IsClosed());
        EXPECT_EQ(gPref->mSaveFolder, stored);
        EXPECT_EQ(Settings(), before);
        ASSERT_EQ(messages_.size(), 1u);
        // The one message names both the picked path and the reason.
        EXPECT_NE(messages_[0].find(picked), std::string::npos) << messages_[0];
        EXPECT_NE(messages_[0].find(c.why), std::string::npos) << messages_[0];
    }
}

// The settings file cannot be written (a folder stands where it should be): the user is told, and
// the picked folder serves until the program quits.
TEST_F(PrefWinTest, OkTellsWhenTheChoiceCannotBeKept) {
    fs::remove(SettingsFile());
    // A directory at the file's path makes the write fail. The system's reason text, "Is a
    // directory", is expected in the message.
    fs::create_directory(SettingsFile());
    AnswerSelectFolder(other_);

    auto window = ::PrefWin();
    window->PushButton3()->Push();
    window->PushButton1()->Push();

    EXPECT_TRUE(window->IsClosed());
    // The picked folder is still stored even though the write failed.
    EXPECT_EQ(Need(gPref->mSaveFolder).UnixpathMBS(), other_);
    EXPECT_TRUE(fs::is_directory(SettingsFile()));
    ASSERT_EQ(messages_.size(), 1u);
    for (const std::string& part : {other_, SettingsFile().string(), std::string("could not be kept"),
                                    std::string("Is a directory"), std::string("until Quoravellian quits")})
        EXPECT_NE(messages_[0].find(part), std::string::npos) << part << " not in: " << messages_[0];
    // A new window shows the picked folder, since the store keeps it for the rest of the run.
    EXPECT_EQ(FieldText(::PrefWin()), other_);
}

// A settings file kept read-only by its owner, or something that is no file at all, stays as it
// is; the user is told why the choice was not kept, and it serves until the program quits.
TEST_F(PrefWinTest, OkTellsWhyASettingsFileIsLeftAsItIs) {
    struct Case {
        const char* name;
        void (*make)();
        const char* why;
    };
    const Case cases[] = {
        {"read-only, 0444", [] { fs::permissions(SettingsFile(), fs::perms(0444)); }, "read-only"},
        {"FIFO",
         [] {
             fs::remove(SettingsFile());
             // Replaces the file with a named pipe, which is not a regular file.
             ASSERT_EQ(::mkfifo(SettingsFile().c_str(), 0600), 0);
         },
         "not an ordinary file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages_.clear();
        fs::remove(SettingsFile());
        gPref->mSaveFolder = PathToFolderItemMBS(desktop_);
        // Each case starts from a written file holding the initial folder, so its content is known
        // before it is altered.
        gPref->WriteData();
        c.make();
        // Type and permissions are captured after the change, to show that OK left them as they
        // were.
        const auto status = fs::status(SettingsFile());
        AnswerSelectFolder(other_);

        auto window = ::PrefWin();
        window->PushButton3()->Push();
        window->PushButton1()->Push();

        EXPECT_EQ(Need(gPref->mSaveFolder).UnixpathMBS(), other_);
        EXPECT_EQ(fs::status(SettingsFile()).type(), status.type());
        EXPECT_EQ(fs::status(SettingsFile()).permissions(), status.permissions());
        // Only a regular file has bytes to compare; the pipe is not read.
        if (fs::is_regular_file(status)) {
            EXPECT_EQ(Settings().bytes, desktop_ + "\n");
        }
        ASSERT_EQ(messages_.size(), 1u);
        for (const std::string& part : {SettingsFile().string(), std::string("could not be kept"), std::string(c.why)})
            EXPECT_NE(messages_[0].find(part), std::string::npos) << part << " not in: " << messages_[0];
    }
}

// A store whose settings file is not written, with the outcome given.
class UnwritableStore : public PrefClass {
public:
    explicit UnwritableStore(SettingsWrite outcome) : outcome_(std::move(outcome)) {}
    // Returns the outcome it was given and writes nothing, so the window's report can be tried
    // with any file and reason texts.
    SettingsWrite WriteData() override { return outcome_; }

private:
    SettingsWrite outcome_;
};

// Each message is one sentence of the translation, whatever the file and reason hold.
TEST_F(PrefWinTest, MessagesAreToldInTheUsersLanguage) {
    // Loads German translations from the test data. An empty Error() means the load succeeded.
    TestTranslation german(QUORAVELLIAN_TEST_DATA "/quoravellian_de.ts", "de");
    ASSERT_EQ(german.Error(), "");
    struct Case {
        const char* name;
        SettingsWrite outcome;
        std::string expected;
    };
    // The %2 and %3 in the file and reason texts must come out as they are. An empty file drops
    // the " in ..." part, and an empty reason drops the parenthesis; for example, "reason only"
    // gives other_ followed by " (%2 full)".
    const Case cases[] = {
        {"file and reason", {false, "/cfg/%3.txt", "Is a directory"}, other_ + " in /cfg/%3.txt (Is a directory)"},
        {"file only", {false, "/cfg/%3.txt", ""}, other_ + " in /cfg/%3.txt"},
        {"reason only", {false, "", "%2 full"}, other_ + " (%2 full)"},
        {"neither", {false, "", ""}, other_},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages_.clear();
        // Each case gets a fresh store that reports its own outcome.
        gPref = std::make_shared<UnwritableStore>(c.outcome);
        gPref->mSaveFolder = PathToFolderItemMBS(desktop_);
        AnswerSelectFolder(other_);
        auto window = ::PrefWin();
        window->PushButton3()->Push();
        window->PushButton1()->Push();
        EXPECT_EQ(messages_, std::vector<std::string>{"Nicht behalten: " + c.expected + "."});
    }

    messages_.clear();
    // The refusal of a folder name containing a line feed must also come out translated.
    const std::string refused = MakeFolder("Two\nlines");
    AnswerSelectFolder(refused);
    auto window = ::PrefWin();
    window->PushButton3()->Push();
    window->PushButton1()->Push();
    EXPECT_EQ(messages_,
              std::vector<std::string>{"Abgelehnt: " + refused + ", weil sein Pfad einen Zeilenumbruch enthält."});
}

TEST_F(PrefWinTest, CancelAfterSelectStoresNothingAndNextWindowShowsStoredPath) {
    const auto stored = gPref->mSaveFolder;
    const auto before = Settings();
    AnswerSelectFolder(other_);

    auto window = ::PrefWin();
    window->PushButton3()->Push();
    EXPECT_EQ(FieldText(window), other_);
    // Cancel is pushed after Select has changed the field.
    window->PushButton2()->Push();

    EXPECT_TRUE(window->IsClosed());
    EXPECT_EQ(gPref->mSaveFolder, stored);
    EXPECT_EQ(Settings(), before);
    // The next window shows the original folder, not the one picked.
    EXPECT_EQ(FieldText(::PrefWin()), desktop_);
}

TEST_F(PrefWinTest, TypingIntoThePathFieldChangesNothing) {
    auto window = ::PrefWin();
    auto field = window->TextField1();
    // The field is read-only, so the typed keys and Backspace leave its text unchanged.
    EXPECT_TRUE(field->ReadOnly());
    field->_Widget()->setFocus();
    QTest::keyClicks(field->_Widget(), "/tmp");
    QTest::keyClick(field->_Widget(), Qt::Key_Backspace);
    EXPECT_EQ(field->Text(), desktop_);
}

// Neither button is the default or the cancel button; the window is shown modally, as the
// Preferences command shows it.
TEST_F(PrefWinTest, ReturnAndEscapePressNeitherButton) {
    const auto before = Settings();
    AnswerSelectFolder(other_);
    auto window = ::PrefWin();
    window->PushButton3()->Push();

    bool closedByKeys = true;
    // Queued so the keys reach the widgets while the modal loop is running.
    QTimer::singleShot(0, [&] {
        // Wherever the focus is: the field, either button, or nothing in particular.
        std::vector<QPointer<QWidget>> targets{window->TextField1()->_Widget(), window->PushButton1()->_Widget(),
                                               window->PushButton2()->_Widget(), window->_Content()};
        for (auto key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            for (auto& target : targets) {
                // A QPointer turns null if its widget is deleted, so a window closed by an earlier
                // key is skipped.
                if (!target) continue;
                target->setFocus();
                QTest::keyClick(target, key);
            }
        }
        closedByKeys = window->IsClosed();
        // Closes the window with Cancel so that ShowModal returns and the test ends.
        if (!closedByKeys) window->PushButton2()->Push();
    });
    window->ShowModal();

    EXPECT_FALSE(closedByKeys);
    // The picked folder was neither stored nor written.
    EXPECT_EQ(gPref->mSaveFolder->UnixpathMBS(), desktop_);
    EXPECT_EQ(Settings(), before);
}

TEST_F(PrefWinTest, ShowsEnglishTextsInA400By200Window) {
    auto window = ::PrefWin();
    // While open, the window is a single instance.
    EXPECT_EQ(::PrefWin(), window);
    EXPECT_EQ(window->Title(), "Preferences");
    EXPECT_EQ(window->Width(), 400);
    EXPECT_EQ(window->Height(), 200);
    EXPECT_EQ(window->PushButton1()->Caption(), "OK");
    EXPECT_EQ(window->PushButton2()->Caption(), "Cancel");
    EXPECT_EQ(window->PushButton3()->Caption(), "Select");
    EXPECT_EQ(window->StaticText1()->Text(), "Save Folder: ");
    EXPECT_TRUE(window->StaticText1()->_Widget()->font().bold());
    // OK rightmost at the bottom, Cancel left of it, Select at the top right.
    EXPECT_GT(window->PushButton1()->Left(), window->PushButton2()->Left());
    EXPECT_EQ(window->PushButton1()->Top(), 160);
    EXPECT_EQ(window->PushButton3()->Top(), 16);
}

}  // namespace
