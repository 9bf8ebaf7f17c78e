#pragma once

#include <QString>

class TAESEncryption;

// What decoding a Cozy Baby packet reads from the panel: the decryption settings
// as their list items read ("kl256", "atCBC", ...) and the three display boxes.
// The defaults are the panel's; the key comes from the program's settings.
struct TCozyBabySettings {
    QString key;
    QString keyLength = QStringLiteral("kl256");
    QString aType = QStringLiteral("atCBC");
    QString padding = QStringLiteral("NoPadding");
    QString unicode = QStringLiteral("No Unicode");
    bool showNull = false;
    bool showFCZero = false;
    bool showOrient = false;

    // Characters the selected key length needs: 16, 24 or 32 (an unknown item means 256 bits).
    int keyCharacters() const;
    // Puts mode, key length, Unicode choice, key and pad mode into the component.
    void configure(TAESEncryption& aes) const;
};
