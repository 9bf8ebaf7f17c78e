#pragma once

#include <QString>

// The receiver's AES key lives in the program's settings (organisation and
// application "Tessaly", INI format, key "CozyBaby/Key"), so each site can set
// its own. Until it is set there, the sensors' factory key is stored and used.
class TCozyBabyKeySetting {
public:
    static QString key();

    static const QString kSettingName;
};
