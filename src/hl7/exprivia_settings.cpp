/*
 * Reads the two folder defaults from the user-scope INI settings. The first time a key is missing,
 * its built-in fallback is written back, so the value can later be edited there.
 */
#include "hl7/exprivia_settings.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace {

QString setting(const QString& name, const QString& fallback) {
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tessaly"),
                       QStringLiteral("Tessaly"));
    // Once stored, the saved value is returned on later calls, even if it is an empty string.
    if (!settings.contains(name)) settings.setValue(name, fallback);
    return settings.value(name, fallback).toString();
}

}  // namespace

const QString TExpriviaSettings::kLogFolderName = QStringLiteral("Exprivia/LogFolder");
const QString TExpriviaSettings::kOutputFolderName = QStringLiteral("Exprivia/OutputFolder");

QString TExpriviaSettings::logFolder() {
    return setting(kLogFolderName, QStringLiteral("\\Exprivia\\Log\\"));
}

QString TExpriviaSettings::outputFolder() {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // The default ends with '/' because fileName appends the prefix directly to the folder.
    return setting(kOutputFolderName, QDir(desktop).filePath(QStringLiteral("Exprivia")) + QLatin1Char('/'));
}
