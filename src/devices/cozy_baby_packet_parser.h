#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "devices/cozy_baby_settings.h"

// One complete packet as the receiver saw it.
struct TCozyBabyPacket {
    // "Bambino:...;Alarm:...;...;Name:..."
    QString line;
    // Every byte of the packet as "-" and two hexadecimal digits.
    QString hexTrace;
    // False when a display filter hides it.
    bool shown = false;
};

// Reads the bytes of one connection pass: A0 A2, the length, the encrypted part,
// the addresses, time, check and end bytes, packet after packet. A pass that does
// not begin with A0 A2 yields nothing; a packet cut short by the end of the pass
// is dropped with the parser. Label, value and field start carry over from one
// packet to the next, for types outside the table.
//
// Decryption errors (TAESError) come out of feed() and end the pass.
class TCozyBabyPacketParser {
public:
    using TSettingsSource = std::function<TCozyBabySettings()>;

    // Settings are asked for when a packet's encrypted part is complete and again
    // when the whole packet is, so a change between packets takes effect.
    explicit TCozyBabyPacketParser(TSettingsSource settings);
    explicit TCozyBabyPacketParser(const TCozyBabySettings& settings);

    // The packet this byte completes, shown or filtered.
    std::optional<TCozyBabyPacket> feed(quint8 byte);
    QList<TCozyBabyPacket> feed(const QByteArray& bytes);

    // P: the length L plus 84, rounded up to a multiple of 16.
    static int encryptedLength(int L);
    // "0-A-FF-": each byte in upper-case hexadecimal without leading zero, then "-".
    static QString byteGroup(const QByteArray& bytes);
    // Two upper-case hexadecimal digits per byte.
    static QString bintostr(const QByteArray& bytes);
    // Runs the AES component with these settings; aCript false decrypts.
    static QString DoAes(const TCozyBabySettings& settings, const QByteArray& aValue, bool aCript);
    // Whether the display filters let a packet with this label and value through.
    static bool passesFilters(const QString& label, int value, const TCozyBabySettings& settings);

private:
    void decode(const TCozyBabySettings& settings);
    TCozyBabyPacket complete();
    void startPacket();

    TSettingsSource fSettings;

    // The packet being read.
    int fIndex = 0;
    int fP = 0;
    quint8 fFirst = 0;
    bool fIgnoring = false;
    QByteArray fEncrypted;
    QByteArray fTrailer;
    QString fHexTrace;
    QString fChild, fMother, fName;
    qint32 fBand = 0;

    // Carried over within the pass.
    QString fLabel;
    int fValue = 0;
    int fFieldStart = 2;
};
