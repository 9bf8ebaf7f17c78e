#pragma once

#include <QByteArray>
#include <QString>
#include <ostream>
#include <vector>

#include "devices/cozy_baby_settings.h"

// One heart-rate packet (type 13, value 120, child "Tobrin", mother "Ilse Tobrin",
// band 10234, name "CBaby Tobrin") encrypted with the openssl command line:
//   openssl enc -e -aes-<bits>-<mode> -nopad -K <key as hex> -iv 0F1E2D3C4B5A69788796A5B4C3D2E1F0
// the plaintext filled up with 'U' to the part's length; the "pkcs7" one without -nopad,
// so openssl added the pad. Trailer: MAC-Cozy 00 12 4B 1A 2B 31, MAC-EGW 00 0A FF 10 01 02,
// time 63 15 C9 F7, a check sum, end B0 B3.
struct TCozyBabyFixture {
    const char* name;
    const char* aType;
    const char* keyLength;
    const char* padding;
    const char* checkBytes;
    const char* packet;

    TCozyBabySettings settings() const;
    QByteArray bytes() const;
    QString expectedLine() const;
};

inline void PrintTo(const TCozyBabyFixture& fixture, std::ostream* out) {
    *out << fixture.name;
}

const std::vector<TCozyBabyFixture>& cozyBabyFixtures();
const TCozyBabyFixture& cozyBabyFixture(const char* name);

// The decrypted part: type, value bytes, then child, mother, band, name, filled with NULs.
QByteArray cozyBabyPlaintext(quint8 type, const QByteArray& value, const QByteArray& child,
                             const QByteArray& mother, qint32 band, const QByteArray& name);

// A packet around the plaintext, encrypted with our component (for layouts the openssl
// fixtures lack): vector 00..0F, the plaintext NUL-filled to the part's length.
QByteArray cozyBabyPacket(const QByteArray& plaintext, const TCozyBabySettings& settings, int L = 2);

// The default settings with the sensors' factory key.
TCozyBabySettings cozyBabyDefaults();
