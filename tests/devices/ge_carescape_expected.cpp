/*
 * Builds, byte by byte, the frames the GE Carescape simulator must send, for tests to compare
 * against its output. An alarm frame is a 43-byte head, five 98-byte slot pieces and a 20-byte
 * tail, 553 bytes in all. Empty slots, ticked slots and the canned NIBD and Asystolie answers are
 * assembled from these parts. Text fields are padded to a fixed width so every slot keeps its
 * size, and checksumOf lets tests recompute the checksum byte after choosing other slots.
 */
#include "ge_carescape_expected.h"

#include <QString>
#include <QStringList>

namespace ge_expected {

// Splitting a token on × gives one part for a single byte, or two for a byte and its count. The
// doubled blanks in the parameter listing give empty tokens, which SkipEmptyParts drops. A token
// that is not hex becomes a zero byte, since toUInt returns 0 on failure.
QByteArray bytes(const char* listing) {
    QByteArray out;
    for (const QString& token : QString::fromUtf8(listing).split(u' ', Qt::SkipEmptyParts)) {
        const QStringList run = token.split(u'×');
        const char value = char(run[0].toUInt(nullptr, 16));
        out.append(run.size() == 2 ? run[1].toInt() : 1, value);
    }
    return out;
}

namespace {

// Pads a slot's text with NUL bytes to exactly 80, which keeps each slot piece at 8 + 80 + 10 = 98
// bytes.
QByteArray field(const QByteArray& text) {
    return text + QByteArray(80 - text.size(), '\0');
}

}  // namespace

// 43 bytes: 11 listed, four zeros, 04, three zeros, four more, eighteen zeros and 03 00. Bytes 1
// and 2, 26 02, hold the record length 0x0226 = 550, low byte first.
QByteArray head() {
    return bytes("7E 26 02 32 0B 00 00 E3 0A 25 5C 00×4 04 00×3 01 00 00 FF 00×18 03 00");
}
// Twenty bytes ending in the checksum 74 and the end flag 7E. With the head and five slots, the
// frame is 43 + 490 + 20 = 553 bytes, and its checksum sits at index 551.
QByteArray tail() {
    return bytes("FF 7F 03 00×5 01 00×9 74 7E");
}
QByteArray emptySlot() {
    return bytes("FF 7F 00×96");
}

// Each piece is an 8-byte lead-in, an 80-byte text field and a 10-byte trailer. Any slot number
// outside 0 to 3 gives the fifth piece.
QByteArray slotPiece(int slot) {
    switch (slot) {
        case 0:
            return bytes("01 00 04 00 00 00 00 00") + field("Aritmia\nsospesa") +
                   bytes("01 00 03 00 01 00 32 02 00 00");
        case 1:
            return bytes("92 01 03 00 00 00 00 00") + field("Bradi") + bytes("01 00 03 00 01 00 33 02 00 00");
        case 2:
            return bytes("F4 01 01 00 00 00 00 00") + field("Asistolia") +
                   bytes("01 00 03 00 01 00 35 02 01 00");
        case 3:
            return bytes("01 00 03 00 00 00 00 00") + field("Bracciale\nNIBP\nallentato") +
                   bytes("01 00 02 00 01 00 30 02 00 00");
        default:
            return bytes("33 01 03 00 00 00 00 00") + field("Dispositivo di\nallarme remoto\nscollegato") +
                   bytes("01 00 02 00 01 00 30 02 00 00");
    }
}

// The NIBD answer keeps the 553-byte layout: its own 43-byte head, two filled slots (the second
// with empty text and ten zero bytes), three empty slots, and a tail with checksum CE.
QByteArray nibdAnswer() {
    return bytes("7E 26 02 B9 0B 00 00 44 69 7B 5F 00×4 04 00×3 01 00 00 FF 00×18 02 00") +
           bytes("01 00 03 00×5") + field(QByteArray("NIBD\npr") + char(0x81) + "fen") +
           bytes("01 00 02 00 01 00 31 02 00 00") + bytes("5A 01 03 00×5") + field("") + bytes("00×10") +
           emptySlot() + emptySlot() + emptySlot() + bytes("FF 7F 00×6 01 00×9 CE 7E");
}

// A 321-byte frame whose length bytes 3E 01 give 318. The double blanks inside the string only
// group the listing.
QByteArray parameterAnswer() {
    return bytes(
        "7E 3E 01 24 0B 00 00 A0 3D 2F 5C 00 00 00 00 00  00 00 00 01 00 00 FF 00 00 00 00 00 00 00 00 00 "
        "00 00 00 00 00 00 00 00 00 A0 3D 2F 5C 4B 00 00  00 75 12 64 00 00 00 00 00 00 00 01 80 00 00 00 "
        "00 01 00 01 80 01 80 01 80 01 80 00 00 00 00 02  00 01 80 01 80 01 80 01 80 00 00 00 00 10 00 01 "
        "80 01 80 01 80 01 80 00 00 00 00 03 00 01 80 01  80 01 80 01 80 03 00 00 00 03 01 64 32 E8 1C 54 "
        "24 01 80 00 00 00 00 0B 00 01 80 00 00 00 00 0C  00 01 80 00 00 00 00 0D 00 01 80 00 00 00 00 0E "
        "00 01 80 03 00 00 00 00 00 01 80 01 80 01 80 01  80 00 00 00 00 09 00 01 80 01 80 01 80 AE 1D 00 "
        "00 00 00 00 00 01 80 01 80 00 00 00 00 00 00 01  80 01 80 00 00 00 00 01 00 01 80 01 80 01 80 00 "
        "00 00 00 00 00 01 80 01 80 01 80 01 80 01 80 01  80 01 80 01 80 00 00 00 00 01 00 01 80 01 80 01 "
        "80 01 80 20 00 00 00 00 00 01 80 01 80 1F 00 64  00 64 00 63 00 00 00 00 00 02 00 01 80 00 00 00 "
        "00 0D 00 01 80 01 80 01 80 01 80 00 00 00 00 0E  00 01 80 01 80 01 80 01 80 00 00 00 00 B1 00 A1 "
        "7E");
}

// Copies the parameter frame and overwrites bytes at fixed offsets. The last patch, at 319,
// replaces the checksum, the second-to-last byte of the 321-byte frame. The 553-byte alarm frame
// is then followed by the patched one, 874 bytes in all.
QByteArray asystolieAnswer() {
    QByteArray parameters = parameterAnswer();
    const struct {
        int offset;
        const char* listing;
    } changes[] = {{3, "87"},
                   {7, "21 69 7B 5F"},
                   {41, "21 69 7B 5F"},
                   {45, "4F"},
                   {51, "00"},
                   {53, "14"},
                   {123, "01 80 01 80 01 80"},
                   {163, "01"},
                   {249, "00"},
                   {271, "00"},
                   {275, "64"},
                   {319, "BB"}};
    for (const auto& change : changes) {
        const QByteArray patch = bytes(change.listing);
        for (int i = 0; i < patch.size(); ++i) parameters[change.offset + i] = patch[i];
    }
    return bytes("7E 26 02 A7 0B 00 00 20 69 7B 5F 00×4 04 00×3 01 00 00 FF 00×18 03 00") +
           bytes("01 00 03 00×5") + field("Asystolie") + bytes("01 00 03 00 01 00 35 02 01 00") +
           bytes("01 00 03 00×5") + field("") + bytes("00×10") + emptySlot() + emptySlot() + emptySlot() +
           bytes("FF 7F 00×6 01 00×9 3F 7E") + parameters;
}

// Sums indices 1 to size-3, skipping the start flag, the checksum and the end flag. For a 553-byte
// frame that is indices 1 to 550. Any overflow past 8 bits is dropped by the final mask.
quint8 checksumOf(const QByteArray& frame) {
    unsigned sum = 0;
    for (int i = 1; i < frame.size() - 2; ++i) sum += quint8(frame[i]);
    return quint8(sum & 0xFF);
}

// Fifteen filler characters put the record type at index 15.
QByteArray request(char recordType) {
    return QByteArray("0123456789ABCDE") + recordType;
}

}  // namespace ge_expected
