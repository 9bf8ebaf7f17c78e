/*
 * Opens the per-user INI settings file and reads numeric bounds from it, first writing each
 * missing key's default.
 */
#include "core/user_settings.h"

QSettings TUserSettings::open() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tessaly"),
                     QStringLiteral("Tessaly"));
}

qint64 TUserSettings::bound(QSettings& aSettings, const char* aKey, qint64 aDefault) {
    if (!aSettings.contains(aKey)) aSettings.setValue(aKey, aDefault);
    return aSettings.value(aKey).toLongLong();
}
