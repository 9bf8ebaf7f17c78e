/*
 * Builds the monitor record frames from hex listings. hex expands blank-separated tokens with "*n"
 * repeats. piece joins the 8 leading bytes, an 80-byte text field and the 10 trailing bytes that
 * every call passes into a 98-byte slot, the size of kEmptySlot. The fixed frames are built once,
 * in function statics. GetResponse picks the answer by the request's record type byte.
 * GetAlarmResponse returns a stored NIBD or asystolie answer when one of those is ticked;
 * otherwise it splices head, five slots and tail and writes a fresh checksum.
 */
#include "devices/ge_carescape_protocol.h"

#include <QList>
#include <string_view>
#include <utility>

namespace {

// Bytes in hex, blank separated; "00*18" stands for eighteen zero bytes.
QByteArray hex(std::string_view listing) {
    QByteArray bytes;
    // simplified folds runs of blanks and newlines into single spaces, so concatenated rows split
    // cleanly into tokens.
    for (const QByteArray& token :
         QByteArray(listing.data(), qsizetype(listing.size())).simplified().split(' ')) {
        const qsizetype star = token.indexOf('*');
        // "00*18" gives the value 00 repeated 18 times; a token without "*" counts once.
        const char value = char(token.left(star < 0 ? token.size() : star).toUInt(nullptr, 16));
        bytes.append(star < 0 ? 1 : token.mid(star + 1).toInt(), value);
    }
    return bytes;
}

// The 80-byte text field of a slot piece: 8-bit text, lines split by LF, NUL padded.
QByteArray textField(const QByteArray& text) {
    QByteArray field = text;
    // Text shorter than 80 bytes is padded with NULs and longer text is cut at 80; empty text
    // gives 80 NULs.
    field.resize(80, '\0');
    return field;
}

QByteArray piece(std::string_view leading, const QByteArray& text, std::string_view trailing) {
    return hex(leading) + textField(text) + hex(trailing);
}

// The record header up to the body: the stored frames differ only in sequence
// byte and time stamp.
constexpr std::string_view kAlarmHead =
    "7E 26 02 32 0B 00 00 E3 0A 25 5C 00*4 04 00*3 01 00 00 FF 00*18 03 00";
// The 43-byte head, five 98-byte slots and this 20-byte tail make the 553 bytes of
// kAlarmFrameSize.
constexpr std::string_view kAlarmTail = "FF 7F 03 00*5 01 00*9 74 7E";
// This is 98 bytes, the same as a filled slot piece, so ticking or unticking a slot never shifts
// the tail.
constexpr std::string_view kEmptySlot = "FF 7F 00*96";

const QByteArray& slotPiece(int slot) {
    static const std::array<QByteArray, TGECarescapeProtocol::kSlotCount> pieces = {
        piece("01 00 04 00 00 00 00 00", "Aritmia\nsospesa", "01 00 03 00 01 00 32 02 00 00"),
        piece("92 01 03 00 00 00 00 00", "Bradi", "01 00 03 00 01 00 33 02 00 00"),
        piece("F4 01 01 00 00 00 00 00", "Asistolia", "01 00 03 00 01 00 35 02 01 00"),
        piece("01 00 03 00 00 00 00 00", "Bracciale\nNIBP\nallentato", "01 00 02 00 01 00 30 02 00 00"),
        piece("33 01 03 00 00 00 00 00", "Dispositivo di\nallarme remoto\nscollegato",
              "01 00 02 00 01 00 30 02 00 00"),
    };
    // slot must be 0 to kSlotCount - 1, because std::array's [] does not check it.
    return pieces[std::size_t(slot)];
}

const QByteArray& parameterFrame() {
    // 20 rows of 16 bytes plus the closing 7E make the 321 bytes of kParameterFrameSize.
    static const QByteArray frame =
        hex("7E 3E 01 24 0B 00 00 A0 3D 2F 5C 00 00 00 00 00 "
            "00 00 00 01 00 00 FF 00 00 00 00 00 00 00 00 00 "
            "00 00 00 00 00 00 00 00 00 A0 3D 2F 5C 4B 00 00 "
            "00 75 12 64 00 00 00 00 00 00 00 01 80 00 00 00 "
            "00 01 00 01 80 01 80 01 80 01 80 00 00 00 00 02 "
            "00 01 80 01 80 01 80 01 80 00 00 00 00 10 00 01 "
            "80 01 80 01 80 01 80 00 00 00 00 03 00 01 80 01 "
            "80 01 80 01 80 03 00 00 00 03 01 64 32 E8 1C 54 "
            "24 01 80 00 00 00 00 0B 00 01 80 00 00 00 00 0C "
            "00 01 80 00 00 00 00 0D 00 01 80 00 00 00 00 0E "
            "00 01 80 03 00 00 00 00 00 01 80 01 80 01 80 01 "
            "80 00 00 00 00 09 00 01 80 01 80 01 80 AE 1D 00 "
            "00 00 00 00 00 01 80 01 80 00 00 00 00 00 00 01 "
            "80 01 80 00 00 00 00 01 00 01 80 01 80 01 80 00 "
            "00 00 00 00 00 01 80 01 80 01 80 01 80 01 80 01 "
            "80 01 80 01 80 00 00 00 00 01 00 01 80 01 80 01 "
            "80 01 80 20 00 00 00 00 00 01 80 01 80 1F 00 64 "
            "00 64 00 63 00 00 00 00 00 02 00 01 80 00 00 00 "
            "00 0D 00 01 80 01 80 01 80 01 80 00 00 00 00 0E "
            "00 01 80 01 80 01 80 01 80 00 00 00 00 B1 00 A1 "
            "7E");
    return frame;
}

const QByteArray& nibdAnswer() {
    static const QByteArray answer =
        hex("7E 26 02 B9 0B 00 00 44 69 7B 5F 00*4 04 00*3 01 00 00 FF 00*18 02 00") +
        piece("01 00 03 00*5", QByteArray("NIBD\npr") + char(0x81) + "fen", "01 00 02 00 01 00 31 02 00 00") +
        piece("5A 01 03 00*5", "", "00*10") + hex(kEmptySlot) + hex(kEmptySlot) + hex(kEmptySlot) +
        hex("FF 7F 00*6 01 00*9 CE 7E");
    return answer;
}

const QByteArray& asystolieAnswer() {
    static const QByteArray answer = [] {
        QByteArray parameters = parameterFrame();
        // The recorded parameter frame that followed the alarm at that site.
        const std::pair<qsizetype, std::string_view> changes[] = {
            {3, "87"},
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
            {319, "BB"},
        };
        // Each patch overwrites exactly its own length, so the frame stays 321 bytes. Offset 319
        // is size minus 2, the checksum position.
        for (const auto& [offset, bytes] : changes) {
            const QByteArray patch = hex(bytes);
            parameters.replace(offset, patch.size(), patch);
        }
        // This answer is two frames back to back: the alarm record, then the patched parameter
        // frame.
        return hex("7E 26 02 A7 0B 00 00 20 69 7B 5F 00*4 04 00*3 01 00 00 FF 00*18 03 00") +
               piece("01 00 03 00*5", "Asystolie", "01 00 03 00 01 00 35 02 01 00") +
               piece("01 00 03 00*5", "", "00*10") + hex(kEmptySlot) + hex(kEmptySlot) + hex(kEmptySlot) +
               hex("FF 7F 00*6 01 00*9 3F 7E") + parameters;
    }();
    return answer;
}

}  // namespace

QByteArray TGECarescapeProtocol::GetResponse(const QString& aMessage, const TGECarescapeAlarms& aAlarms) {
    // Index 15 must exist, so a shorter request gets no answer.
    if (aMessage.size() < 16) return {};
    switch (aMessage.at(15).unicode()) {
        case 0x04:
            return GetAlarmResponse(aAlarms);
        case 0x00:
            return GetParameterResponse();
        default:
            return {};
    }
}

QByteArray TGECarescapeProtocol::GetAlarmResponse(const TGECarescapeAlarms& aAlarms) {
    // NIBD takes precedence when both are ticked, and neither stored answer looks at the slot
    // boxes.
    if (aAlarms.nibd) return nibdAnswer();
    if (aAlarms.asystolie) return asystolieAnswer();

    QByteArray frame = hex(kAlarmHead);
    for (int slot = 0; slot < kSlotCount; ++slot)
        frame += aAlarms.alarmSlots[std::size_t(slot)] ? slotPiece(slot) : hex(kEmptySlot);
    frame += hex(kAlarmTail);
    // The stored tail carries the sum of the frame with every slot ticked; any
    // other choice of slots needs its own.
    frame[frame.size() - 2] = char(checksum(frame));
    return frame;
}

QByteArray TGECarescapeProtocol::GetParameterResponse() {
    return parameterFrame();
}

quint8 TGECarescapeProtocol::checksum(const QByteArray& aFrame) {
    quint8 sum = 0;
    // The sum starts after the opening 7E and stops before the checksum and the closing 7E; the
    // quint8 cast wraps it modulo 256. A frame shorter than 3 bytes sums to 0.
    for (qsizetype i = 1; i < aFrame.size() - 2; ++i) sum = quint8(sum + quint8(aFrame[i]));
    return sum;
}
