// The menu bar in the user's language: built as start-up builds it, before the application object
// is registered, with the translation found beside the running program; and the same program run
// from a folder whose name is no UTF-8.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QLocale>

#include "App.h"
#include "MenuBar1.h"
#include "Picture.h"
#include "Pictures.h"

namespace fs = std::filesystem;

namespace {

// The bundle that holds the running program: the folder above its bin folder, from the path's bytes.
fs::path RunningBundle() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path(); }

struct Entry {
    std::string name;
    std::string text;
    bool operator==(const Entry&) const = default;
};

void PrintTo(const Entry& entry, std::ostream* out) { *out << entry.name << " \"" << entry.text << "\""; }

std::vector<Entry> Entries(const MenuItem& menu) {
    std::vector<Entry> entries{{menu.Name(), menu.Text()}};
    for (int i = 0; i < menu.Count(); ++i) entries.push_back({menu.Item(i)->Name(), menu.Item(i)->Text()});
    return entries;
}

TEST(MenuTranslation, MenusMadeAtStartUpFollowTheUsersLanguage) {
    const fs::path translation = RunningBundle() / "Resources/translations/quoravellian_de.qm";
    ASSERT_TRUE(fs::exists(translation)) << translation << " was not built";
    ASSERT_TRUE(QLocale().uiLanguages().value(0).startsWith("de"))
        << "run with LANG=de_DE.UTF-8 LANGUAGE=de, as ctest does";
    _RegisterFrameworkClasses();
    _RegisterApp();
    _RegisterMenuBar1();
    ASSERT_EQ(_GetAppObject(), nullptr);

    _NewAppInstance();

    auto bar = Need(App()).MenuBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->Count(), 2);
    const std::vector<Entry> file = {
        {"FileMenu", "Datei"},
        {"File開く", "Öffnen..."},
        {"File閉じる", "Schließen..."},
        {"UntitledSeparator1", "-"},
        {"kFilekRecAndSave", "Aufnehmen (Sichern)"},
        {"UntitledSeparator0", "-"},
        {"kFileQuoravellianについて", "Über Quoravellian..."},
        {"File環境設定", "Einstellungen..."},
        {"UntitledSeparator", "-"},
        {"FileQuit", "&Quit"},  // a fixed text in every language
    };
    const std::vector<Entry> edit = {
        {"EditMenu", "Bearbeiten"},
        {"EditUndo", "Widerrufen"},
        {"UntitledMenu1", "-"},
        {"EditCut", "Ausschneiden"},
        {"EditCopy", "Kopieren"},
        {"EditPaste", "Einfügen"},
        {"EditClear", "Löschen"},
        {"UntitledMenu0", "-"},
        {"EditSelectAll", "Select &All"},  // a fixed text in every language
    };
    EXPECT_EQ(Entries(*bar->Item(0)), file);
    EXPECT_EQ(Entries(*bar->Item(1)), edit);

    _RuntimeRegisterAppObject(nullptr);
    MenuBar1::_implicitInstance__Exit();
}

// The program's output and exit status, run by the shell: QProcess takes the program as a QString,
// which cannot hold a name that is no UTF-8.
std::string RunCommand(const std::string& command, int& status) {
    std::string output;
    FILE* child = ::popen((command + " 2>&1").c_str(), "r");
    if (!child) return "cannot run " + command;
    char buffer[4096];
    for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, child)) > 0;) output.append(buffer, read);
    status = ::pclose(child);
    return output;
}

// The bundle copied under a folder named with the byte 0xFF, which no UTF-8 text holds: the copy
// finds its Resources from its path's bytes, with the translation and the About picture in them.
TEST(BundleInAnyFolder, FindsItsResourcesWhenThePathIsNoUtf8) {
    const fs::path bundle = fs::path(std::getenv("HOME")) / "Programme\xff" / "Quoravellian";
    fs::create_directories(bundle / "bin");
    fs::copy(RunningBundle() / "Resources", bundle / "Resources", fs::copy_options::recursive);
    const fs::path copy = bundle / "bin" / fs::read_symlink("/proc/self/exe").filename();
    fs::copy_file(fs::read_symlink("/proc/self/exe"), copy);
    ASSERT_EQ(copy.native().find('\''), std::string::npos);

    int status = -1;
    const std::string output = RunCommand("'" + copy.native() + "' --gtest_also_run_disabled_tests" +
                                              " --gtest_filter=MenuTranslation.*:BundleInAnyFolder.DISABLED_*",
                                          status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 2 tests"), std::string::npos) << output;
}

TEST(BundleInAnyFolder, DISABLED_ResourcesBesideTheRunningCopy) {
    ASSERT_NE(RunningBundle().native().find('\xff'), std::string::npos) << "run from the copied bundle";
    const auto resources = _GetApplicationBundleResources();
    EXPECT_EQ(Need(resources).NativePath(), RunningBundle() / "Resources");
    EXPECT_TRUE(Need(Need(resources).Child("aboutquoravellian.png")).Exists());
    const auto picture = aboutquoravellian();
    ASSERT_NE(picture, nullptr) << "the picture is not read from a folder whose name is no UTF-8";
    EXPECT_EQ(picture->Width(), 256);
}

}  // namespace
