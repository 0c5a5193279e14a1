#include "Localization.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTranslator>

#include "Picture.h"

namespace {

// A translation and the .qm data it was loaded from, which the translator goes on reading.
struct Translation {
    std::string data;
    QTranslator translator;
};

std::filesystem::path TranslationsFolder() {
    const FolderItemRef resources = _GetApplicationBundleResources();
    const FolderItemRef folder = resources ? resources->Child("translations") : nullptr;
    return folder ? folder->NativePath() : std::filesystem::path();
}

// A language names a file, so only letters, digits, "-" and "_" are taken ("de", "pt_BR", "en-GB").
bool IsLanguageName(std::string_view language) {
    for (const char c : language) {
        const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit && c != '-' && c != '_') return false;
    }
    return true;
}

// The file of the first language that has one, each language tried whole and then without its
// last part ("pt-BR": "<stem>_pt_BR.qm", then "<stem>_pt.qm"), as Qt looks for translations.
std::filesystem::path TranslationFile(const std::filesystem::path& folder, const QStringList& languages) {
    for (QString language : languages) {
        language.replace(QLatin1Char('-'), QLatin1Char('_'));
        for (;;) {
            const auto file = folder / (RuntimeProgramIdentity().fileStem + "_" + language.toStdString() + ".qm");
            std::error_code error;
            if (std::filesystem::is_regular_file(file, error)) return file;
            const qsizetype lastPart = language.lastIndexOf(QLatin1Char('_'));
            if (lastPart <= 0) break;
            language.truncate(lastPart);
        }
    }
    return {};
}

// Read through the path's bytes rather than Qt's file names: the program's folder may be named
// in bytes that are no UTF-8, which a QString cannot hold.
std::unique_ptr<Translation> LoadTranslation(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    auto translation = std::make_unique<Translation>();
    translation->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return nullptr;
    const auto* data = reinterpret_cast<const uchar*>(translation->data.data());
    if (!translation->translator.load(data, static_cast<int>(translation->data.size()))) return nullptr;
    return translation;
}

// The languages to try: the one given, the user's interface languages when it is empty, none for
// a name that is no language.
QStringList Languages(std::string_view language) {
    if (language.empty()) return QLocale().uiLanguages();
    if (!IsLanguageName(language)) return {};
    return {QString::fromUtf8(language.data(), static_cast<qsizetype>(language.size()))};
}

// Each translation is loaded once; languages without a file are remembered as nullptr.
const QTranslator* Translator(std::string_view language) {
    static std::map<std::string, std::unique_ptr<Translation>> loaded;
    const std::filesystem::path folder = TranslationsFolder();
    if (folder.empty()) return nullptr;
    const QStringList languages = Languages(language);
    const std::string key = folder.native() + '\n' + languages.join(QLatin1Char(',')).toStdString();
    auto found = loaded.find(key);
    if (found == loaded.end()) {
        const std::filesystem::path file = TranslationFile(folder, languages);
        found = loaded.emplace(key, file.empty() ? nullptr : LoadTranslation(file)).first;
    }
    return found->second ? &found->second->translator : nullptr;
}

// Qt's own texts (the folder dialog, a message box's buttons, a text area's menu) in the user's
// languages, from the translations that come with Qt.
void InstallQtTranslations() {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallQtTranslations)

std::string _SystemClass::_GetLocalizedString(std::string_view key, std::string_view defaultText,
                                              std::string_view language) {
    const QTranslator* translator = Translator(language);
    if (!translator) return std::string(defaultText);
    const QString text = translator->translate(RuntimeProgramIdentity().displayName.c_str(), std::string(key).c_str());
    if (text.isEmpty()) return std::string(defaultText);
    return text.toStdString();
}

std::shared_ptr<_SystemClass> System() {
    static const auto system = std::make_shared<_SystemClass>();
    return system;
}
