/*
 * Decodes the byte stream a Cozy Baby gateway sends into display lines, taking one byte at a time.
 * feed runs a state machine kept in the parser's fields: two start bytes, a two-byte length, an
 * AES-encrypted block and a fixed trailer. decode runs as soon as the encrypted block is complete
 * and stores the fields it finds. complete then joins those fields and the trailer into a line and
 * resets for the next packet. Settings are fetched from the source at each decode and complete, so
 * panel changes apply from the next packet.
 */
#include "devices/cozy_baby_packet_parser.h"

#include <array>

#include "platform/aes_encryption.h"
#include "platform/win1252.h"

namespace {

struct TPacketType {
    int type;
    const char* label;
    bool twoByteValue;
};

// Known values of the first decrypted byte. With twoByteValue the value takes bytes 1 and 2, and
// the text fields start one position later.
constexpr std::array<TPacketType, 10> kTypes = {{
    {4, "Baby orientamento", false},
    {13, "Frequenza cardiaca", true},
    {27, "Frequenza respiratoria", true},
    {160, "Connessione", false},
    {161, "Echo packet", false},
    {162, "Sensore", false},
    {163, "Allarme Ecg", false},
    {164, "Allarme Resp", false},
    {165, "Allarme Batteria", false},
    {166, "Allarme temperatura", false},
}};

constexpr int kChildSize = 16;
constexpr int kMotherSize = 16;
constexpr int kBandSize = 4;
constexpr int kNameSize = 32;
// Offsets of the trailer within the bytes after the encrypted part.
constexpr int kMacCozy = 0, kMacEgw = 6, kTime = 12, kCheck = 16, kEnd = 18, kTrailerSize = 20;

const char* kHexDigits = "0123456789ABCDEF";

// The decrypted text read by position: a character, or the byte it stands for.
class TPlaintext {
public:
    TPlaintext(const QString& text, bool unicode) : fText(text), fUnicode(unicode) {}

    // A position past the end reads as 0. With Unicode a character stands for its low byte.
    quint8 byteAt(int position) const {
        if (position >= fText.size()) return 0;
        const QChar c = fText.at(position);
        return fUnicode ? static_cast<quint8>(c.unicode() & 0xFF)
                        : static_cast<quint8>(TWin1252::encodeChar(c.unicode()));
    }

    // Characters from start to stop; NULs are left out unless kept.
    QString field(int start, int stop, bool keepNul) const {
        QString text;
        // stop is inclusive and is clipped to the text's end, so a short plaintext gives a shorter
        // or empty field.
        for (int i = start; i <= stop && i < fText.size(); ++i)
            if (keepNul || fText.at(i) != QChar(0)) text += fText.at(i);
        return text;
    }

private:
    QString fText;
    bool fUnicode;
};

}  // namespace

// The source is called again for every packet, so settings changed in the meantime reach the next
// one.
TCozyBabyPacketParser::TCozyBabyPacketParser(TSettingsSource settings) : fSettings(std::move(settings)) {}

TCozyBabyPacketParser::TCozyBabyPacketParser(const TCozyBabySettings& settings)
    : fSettings([settings] { return settings; }) {}

int TCozyBabyPacketParser::encryptedLength(int L) {
    // Rounds the announced length plus 84 up to whole 16-byte blocks. L = 10 gives (94 + 15) / 16
    // * 16 = 96, and L = 0 also gives 96, so the encrypted part is never empty.
    return (L + 84 + 15) / 16 * 16;
}

QString TCozyBabyPacketParser::byteGroup(const QByteArray& bytes) {
    QString text;
    // Digits are not zero-padded and every byte is followed by a dash, so bytes 0A FF give
    // "A-FF-".
    for (const char byte : bytes) text += QString::number(static_cast<quint8>(byte), 16).toUpper() + '-';
    return text;
}

QString TCozyBabyPacketParser::bintostr(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QString TCozyBabyPacketParser::DoAes(const TCozyBabySettings& settings, const QByteArray& aValue,
                                     bool aCript) {
    TAESEncryption aes;
    settings.configure(aes);
    // With aCript the cipher bytes come back as Windows-1252 text; otherwise the input is
    // decrypted to text.
    if (aCript) return TWin1252::decode(aes.encrypt(aValue));
    return aes.decryptText(aValue);
}

bool TCozyBabyPacketParser::passesFilters(const QString& label, int value,
                                          const TCozyBabySettings& settings) {
    // Labels match regardless of case. A zero value is hidden only for labels containing
    // "frequenza", and 65 only for labels containing "orientamento", each only while its option is
    // off.
    if (!settings.showFCZero && value == 0 && label.contains(QLatin1String("frequenza"), Qt::CaseInsensitive))
        return false;
    if (!settings.showOrient && value == 65 &&
        label.contains(QLatin1String("orientamento"), Qt::CaseInsensitive))
        return false;
    return true;
}

std::optional<TCozyBabyPacket> TCozyBabyPacketParser::feed(quint8 byte) {
    // After a bad start every later byte is dropped, and nothing more is added to the trace.
    if (fIgnoring) return std::nullopt;
    const int index = fIndex++;
    // Each byte adds "-XY" with two uppercase hex digits, so a start reads "-A0-A2".
    fHexTrace += '-';
    fHexTrace += QLatin1Char(kHexDigits[byte >> 4]);
    fHexTrace += QLatin1Char(kHexDigits[byte & 0x0F]);

    if (index == 0) {
        fFirst = byte;
    } else if (index == 1) {
        // Not a packet start: the rest of the pass is read and left alone.
        if (fFirst != 0xA0 || byte != 0xA2) {
            fIgnoring = true;
            fHexTrace.clear();
        }
    } else if (index == 2) {
        // This is the length's high byte. At index 3 the low byte is added and fP becomes the
        // encrypted size, so 00 0A makes fP 96.
        fP = byte * 256;
    } else if (index == 3) {
        fP = encryptedLength(fP + byte);
    } else if (index <= fP + 3) {
        // Encrypted bytes fill indices 4 to fP + 3, fP bytes in all. The last of them triggers
        // decode before any trailer byte arrives.
        fEncrypted += static_cast<char>(byte);
        if (index == fP + 3) decode(fSettings());
    } else {
        // Trailer bytes fill indices fP + 4 to fP + 23, 20 in all. With fP 96 the packet ends at
        // index 119.
        fTrailer += static_cast<char>(byte);
        if (index == fP + 3 + kTrailerSize) return complete();
    }
    return std::nullopt;
}

QList<TCozyBabyPacket> TCozyBabyPacketParser::feed(const QByteArray& bytes) {
    QList<TCozyBabyPacket> packets;
    // State persists across calls, so a packet split over several buffers completes in the call
    // that brings its last byte, and one buffer can yield several packets.
    for (const char byte : bytes)
        if (std::optional<TCozyBabyPacket> packet = feed(static_cast<quint8>(byte))) packets.append(*packet);
    return packets;
}

void TCozyBabyPacketParser::decode(const TCozyBabySettings& settings) {
    // Only the exact setting "Yes Unicode" reads each character as its low byte; any other value
    // encodes characters to Windows-1252.
    const TPlaintext plain(DoAes(settings, fEncrypted, false),
                           settings.unicode == QLatin1String("Yes Unicode"));
    const int type = plain.byteAt(0);
    for (const TPacketType& known : kTypes) {
        if (known.type != type) continue;
        fLabel = QString::fromLatin1(known.label);
        // The two-byte value is low byte first: bytes 34 12 give 0x1234, that is 4660.
        fValue = known.twoByteValue ? plain.byteAt(1) | plain.byteAt(2) << 8 : plain.byteAt(1);
        fFieldStart = known.twoByteValue ? 3 : 2;
        break;
    }
    // Other types keep what the packet before set (or the start values).
    int at = fFieldStart;
    // Child 16, mother 16, band 4 and name 32 follow the value, so a two-byte type reads up to
    // position 70.
    fChild = plain.field(at, at + kChildSize - 1, settings.showNull);
    at += kChildSize;
    fMother = plain.field(at, at + kMotherSize - 1, settings.showNull);
    at += kMotherSize;
    quint32 band = 0;
    // The band is low byte first and read as signed, so FF FF FF FF gives -1.
    for (int i = 0; i < kBandSize; ++i) band |= static_cast<quint32>(plain.byteAt(at + i)) << (8 * i);
    fBand = static_cast<qint32>(band);
    at += kBandSize;
    fName = plain.field(at, at + kNameSize - 1, settings.showNull);
}

TCozyBabyPacket TCozyBabyPacketParser::complete() {
    const TCozyBabySettings settings = fSettings();
    TCozyBabyPacket packet;
    packet.hexTrace = fHexTrace;
    // A filtered packet is still returned with its line; shown only tells the caller whether to
    // display it.
    packet.shown = passesFilters(fLabel, fValue, settings);
    const QStringList fields = {
        QStringLiteral("Bambino:") + fChild,
        QStringLiteral("Alarm:") + fLabel + '=' + QString::number(fValue),
        QStringLiteral("MAC-EGW:") + byteGroup(fTrailer.mid(kMacEgw, 6)),
        QStringLiteral("MAC-Cozy:") + byteGroup(fTrailer.mid(kMacCozy, 6)),
        QStringLiteral("Time:") + byteGroup(fTrailer.mid(kTime, 4)),
        QStringLiteral("CS:") + byteGroup(fTrailer.mid(kCheck, 2)),
        QStringLiteral("End:") + byteGroup(fTrailer.mid(kEnd, 2)),
        QStringLiteral("Mother:") + fMother,
        QStringLiteral("Band:") + QString::number(fBand),
        QStringLiteral("Name:") + fName,
    };
    packet.line = fields.join(';');
    // Label, value, field start and decoded fields survive the reset; types missing from kTypes
    // reuse them.
    startPacket();
    return packet;
}

void TCozyBabyPacketParser::startPacket() {
    fIndex = 0;
    fP = 0;
    fFirst = 0;
    fEncrypted.clear();
    fTrailer.clear();
    fHexTrace.clear();
}
