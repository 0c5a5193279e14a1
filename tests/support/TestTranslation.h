// A translation for one test: a .ts file made into Resources/translations/quoravellian_<language>.qm
// in a temporary folder by lrelease, the framework's Resources folder pointed there and the
// user's language set to it; everything restored when it goes.
#pragma once

#include <string>

#include <QDir>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include "Picture.h"

class TestTranslation {
public:
    TestTranslation(const QString& tsFile, const QString& language) : savedLocale_(QLocale()) {
        const QString translations = resources_.filePath("Resources/translations");
        if (!resources_.isValid() || !QDir().mkpath(translations)) {
            error_ = "no temporary folder: " + resources_.errorString().toStdString();
            return;
        }
        file_ = translations + "/quoravellian_" + language + ".qm";
        QProcess lrelease;
        lrelease.start("/usr/lib/qt6/bin/lrelease", {"-silent", tsFile, "-qm", file_});
        if (!lrelease.waitForFinished(30000) || lrelease.exitStatus() != QProcess::NormalExit ||
            lrelease.exitCode() != 0) {
            error_ = "lrelease failed: " + lrelease.errorString().toStdString() + " " +
                     lrelease.readAllStandardError().toStdString();
            return;
        }
        _SetBundleResourcesForTesting(
            std::make_shared<FolderItem>(std::filesystem::path(resources_.filePath("Resources").toStdString())));
        QLocale::setDefault(QLocale(language));
    }
    ~TestTranslation() {
        _SetBundleResourcesForTesting(nullptr);
        QLocale::setDefault(savedLocale_);
    }
    TestTranslation(const TestTranslation&) = delete;
    TestTranslation& operator=(const TestTranslation&) = delete;

    // Why the translation could not be made; "" when it is in place.
    const std::string& Error() const { return error_; }
    // The .qm file made.
    const QString& File() const { return file_; }

private:
    QTemporaryDir resources_;
    QLocale savedLocale_;
    QString file_;
    std::string error_;
};
