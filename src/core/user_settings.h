#pragma once

#include <QSettings>

// The program's settings file, Tessaly.ini in the user's configuration folder.
class TUserSettings {
public:
    static QSettings open();
    // The number under the key, written with its default where the file lacks it, so
    // that every bound stands in the file for a user to change.
    static qint64 bound(QSettings& aSettings, const char* aKey, qint64 aDefault);
};
