#include <gtest/gtest.h>

#include <fstream>

#include <QTemporaryDir>

#include "RecordingName.h"
#include "RefusingFolders.h"

namespace {

std::string Repeat(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

struct NameCase {
    const char* label;
    std::string text;
    std::string recordingName;
    std::string fileName;
};

// GoogleTest prints a failing parameter through this, so a failure shows the case label instead of
// a dump of long or binary text.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

class RecordingNameTable : public ::testing::TestWithParam<NameCase> {};

TEST_P(RecordingNameTable, GivesNameAndFileName) {
    const NameCase& c = GetParam();
    const std::string name = RecordingName(c.text);
    EXPECT_EQ(name, c.recordingName);
    EXPECT_EQ(RecordingFileName(name, 0), c.fileName);
}

// The byte limit is 255 per file name: 83 characters take 249 bytes plus ".aif" is 253, while 84
// would take 256, so the cut stays on a character boundary.
const std::string kWide = "語";  // three bytes in UTF-8
// The literal is split after "\x07" because otherwise the hex escape would also swallow the hex
// digits "de" of "del". In the file name each control character becomes one blank, so "del", three
// controls and a space give four blanks.
const std::string kControls = "tab\tesc\x1B[2Jbell\x07" "del\x7F\x01\x1F end";

INSTANTIATE_TEST_SUITE_P(
    Texts, RecordingNameTable,
    ::testing::Values(
        NameCase{"OnePeriodDropped", "Hello.", "Hello", "Hello.aif"},
        NameCase{"OnlyTwoPeriodsDropped", "Hi...", "Hi.", "Hi..aif"},
        NameCase{"PeriodBeforeLineEnding", "End.\n", "End", "End.aif"},
        NameCase{"TwoLines", "one\ntwo", "one two", "one two.aif"},
        NameCase{"CrLfLines", "one\r\ntwo\rthree", "one two three", "one two three.aif"},
        NameCase{"SurroundingWhiteSpace", "  Hello.  ", "Hello", "Hello.aif"},
        NameCase{"LongTextCutLast", std::string(300, 'a'), std::string(251, 'a'),
                 std::string(251, 'a') + ".aif"},
        NameCase{"CutMayEndInBlank", std::string(250, 'a') + " tail", std::string(250, 'a') + " ",
                 std::string(250, 'a') + " .aif"},
        NameCase{"Empty", "", "", ".aif"},
        NameCase{"SlashStaysInNameNotInFile", "a/b", "a/b", "a:b.aif"},
        NameCase{"ParentFolderWalk", "../../x", "../../x", "..:..:x.aif"},
        NameCase{"NulDroppedFromFile", std::string("nul\0byte", 8), std::string("nul\0byte", 8), "nulbyte.aif"},
        NameCase{"ControlCharactersBlankInFile", kControls, kControls, "tab esc [2Jbell del    end.aif"},
        NameCase{"WideTextCutAtCharacterTo255Bytes", Repeat(kWide, 100), Repeat(kWide, 100),
                 Repeat(kWide, 83) + ".aif"}),
    [](const auto& info) { return std::string(info.param.label); });

// Digits take three more bytes than none: 248 plus "007.aif" is 255, and 82 wide characters give
// 246 plus 7, which is 253, because 83 would give 256.
TEST(RecordingFileName, NumberedNamesFitIn255Bytes) {
    EXPECT_EQ(RecordingFileName("Hello", 1), "Hello001.aif");
    EXPECT_EQ(RecordingFileName("Hello", 101), "Hello101.aif");
    EXPECT_EQ(RecordingFileName(std::string(251, 'a'), 7), std::string(248, 'a') + "007.aif");
    EXPECT_EQ(RecordingFileName(Repeat(kWide, 100), 1), Repeat(kWide, 82) + "001.aif");
}

class FreeRecordingFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        folder_ = std::make_shared<FolderItem>(dir_.path().toStdString());
    }
    // Writes one byte so that a real file exists at the name.
    void Touch(const std::string& name) { std::ofstream(folder_->NativePath() / name) << "x"; }
    std::string FreeName(std::string_view recordingName) {
        auto file = FreeRecordingFile(*folder_, recordingName, error_);
        if (file) {
            // A file that was found must leave the error clear.
            EXPECT_FALSE(error_);
        }
        return file ? file->Name() : "<none>";
    }

    QTemporaryDir dir_;
    FolderItemRef folder_;
    std::error_code error_;
};

TEST_F(FreeRecordingFileTest, TakesFirstFreeCandidate) {
    EXPECT_EQ(FreeName("Hello"), "Hello.aif");
    Touch("Hello.aif");
    EXPECT_EQ(FreeName("Hello"), "Hello001.aif");
    Touch("Hello001.aif");
    EXPECT_EQ(FreeName("Hello"), "Hello002.aif");
    Touch(".aif");
    EXPECT_EQ(FreeName(""), "001.aif");
}

// Each kind of entry must count as taken, even a link whose target is missing, or one that points
// to its own relative name and so can never resolve.
TEST_F(FreeRecordingFileTest, AnythingAtANameTakesIt) {
    namespace fs = std::filesystem;
    const struct {
        const char* label;
        void (*make)(const fs::path&);
    } entries[] = {
        {"file", [](const fs::path& at) { std::ofstream(at) << "x"; }},
        {"folder", [](const fs::path& at) { fs::create_directory(at); }},
        {"dangling link", [](const fs::path& at) { fs::create_symlink("/nowhere", at); }},
        {"link to itself", [](const fs::path& at) { fs::create_symlink(at.filename(), at); }},
    };
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.label);
        const std::string name = std::string("Taken by ") + entry.label;
        entry.make(folder_->NativePath() / (name + ".aif"));
        EXPECT_EQ(FreeName(name), name + "001.aif");
    }
}

// The unnumbered name plus 001 to 101 make 102 candidates; when every one is taken there is no
// file and no error.
TEST_F(FreeRecordingFileTest, LastCandidateIs101AndThenNone) {
    Touch("Hello.aif");
    for (int i = 1; i <= 100; ++i) Touch(RecordingFileName("Hello", i));
    EXPECT_EQ(FreeName("Hello"), "Hello101.aif");
    Touch("Hello101.aif");
    EXPECT_EQ(FreeName("Hello"), "<none>");
    EXPECT_FALSE(error_);
}

// With only read permission the folder cannot be searched, so no name can be checked.
// PermissionChecksApply makes this refuse root too; the failure must report permission denied
// rather than hand out a name.
TEST_F(FreeRecordingFileTest, NamesThatCannotBeLookedAtAreTakenAndTellWhy) {
    const auto closed = Need(folder_->Child("closed"));
    std::filesystem::create_directory(closed.NativePath());
    std::filesystem::permissions(closed.NativePath(), std::filesystem::perms::owner_read);
    {
        PermissionChecksApply checks;
        EXPECT_FALSE(FreeRecordingFile(closed, "Hello", error_));
    }
    // Full permissions are restored so the temporary folder can be removed whatever the check
    // finds.
    std::filesystem::permissions(closed.NativePath(), std::filesystem::perms::owner_all);
    EXPECT_EQ(error_, std::errc::permission_denied);
}

// Names that walk up with "..", or that fill the byte limit, must still give a file whose parent
// is the folder and that can really be created.
TEST_F(FreeRecordingFileTest, FileStaysInsideTheFolderAndCanBeCreated) {
    for (const std::string& name : {std::string("../../x"), std::string(251, 'b'), Repeat(kWide, 100)}) {
        Touch(RecordingFileName(name, 0));
        auto file = FreeRecordingFile(*folder_, name, error_);
        ASSERT_TRUE(file);
        EXPECT_EQ(Need(file->Parent()).NativePath(), folder_->NativePath());
        Touch(file->Name());
        EXPECT_TRUE(file->Exists()) << file->Name();
    }
}

}  // namespace
