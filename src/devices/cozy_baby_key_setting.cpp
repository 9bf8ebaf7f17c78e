/*
 * Reads the receiver's key from the user-scope INI settings. When the entry is missing, it first
 * stores the factory key, so later reads and edits find a stored value.
 */
#include "devices/cozy_baby_key_setting.h"

#include <QSettings>

namespace {

// The key the sensors leave the factory with.
const QString kFactoryKey = QStringLiteral("97531864209753186420975318642097");

}  // namespace

const QString TCozyBabyKeySetting::kSettingName = QStringLiteral("CozyBaby/Key");

QString TCozyBabyKeySetting::key() {
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tessaly"),
                       QStringLiteral("Tessaly"));
    if (!settings.contains(kSettingName)) settings.setValue(kSettingName, kFactoryKey);
    return settings.value(kSettingName, kFactoryKey).toString();
}
