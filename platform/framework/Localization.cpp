#include "Localization.h"

#include <map>
#include <utility>

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTranslator>

#include "Picture.h"

namespace {

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString FilePrefix() { return QString::fromStdString(RuntimeProgramIdentity().fileStem); }

QString TranslationsFolder() {
    const FolderItemRef resources = _GetApplicationBundleResources();
    const FolderItemRef folder = resources ? resources->Child("translations") : nullptr;
    return folder ? QFile::decodeName(folder->NativePath().c_str()) : QString();
}

// A language names a file, so only letters, digits, "-" and "_" are taken ("de", "pt_BR", "en-GB").
bool IsLanguageName(std::string_view language) {
    for (const char c : language) {
        const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit && c != '-' && c != '_') return false;
    }
    return true;
}

// Loads the translation for the language, or for the user's interface languages when it is empty.
std::unique_ptr<QTranslator> LoadTranslator(const QString& folder, std::string_view language) {
    auto translator = std::make_unique<QTranslator>();
    bool loaded = false;
    if (language.empty()) {
        loaded = translator->load(QLocale(), FilePrefix(), QStringLiteral("_"), folder);
    } else if (IsLanguageName(language)) {
        const QString name = FilePrefix() + QLatin1Char('_') + ToQString(language).replace('-', '_');
        loaded = translator->load(name, folder);
    }
    return loaded ? std::move(translator) : nullptr;
}

// Each translator is loaded once; a language without a file is remembered as nullptr.
const QTranslator* Translator(std::string_view language) {
    static std::map<QString, std::unique_ptr<QTranslator>> loaded;
    const QString folder = TranslationsFolder();
    if (folder.isEmpty()) return nullptr;
    const QString languages = language.empty() ? QLocale().uiLanguages().join(QLatin1Char(',')) : ToQString(language);
    const QString key = folder + QLatin1Char('\n') + languages;
    auto found = loaded.find(key);
    if (found == loaded.end()) found = loaded.emplace(key, LoadTranslator(folder, language)).first;
    return found->second.get();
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
