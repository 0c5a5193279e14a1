// The menu bar in the user's language: built as start-up builds it, before the application object
// is registered, with the translation found beside the running program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>

#include "App.h"
#include "MenuBar1.h"

namespace {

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
    const QString translation =
        QCoreApplication::applicationDirPath() + "/../Resources/translations/quoravellian_de.qm";
    ASSERT_TRUE(QFileInfo::exists(translation)) << translation.toStdString() << " was not built";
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

}  // namespace
