/*
 * Turns trace-file and canned-line text into packet bytes: lines splits Windows-1252 text on any
 * line break, isPacketLine picks out packet lines, packetText cuts off the label, and bytes parses
 * what remains. Parsing is all or nothing, because pieceByte throws on the first bad piece.
 */
#include "devices/cozy_baby_replay.h"

#include <QFile>
#include <QRegularExpression>

#include "platform/errors.h"
#include "platform/win1252.h"

bool TCozyBabyReplay::isPacketLine(const QString& line) {
    return line.contains(QLatin1String("-A0-A2-"));
}

QString TCozyBabyReplay::packetText(const QString& line) {
    // For "gateway:10:00:55:hex:-A0-A2-00" this gives "A0-A2-00".
    const qsizetype dash = line.indexOf('-');
    return dash < 0 ? QString() : line.mid(dash + 1);
}

QString TCozyBabyReplay::lineLabel(const QString& line) {
    const qsizetype colon = line.indexOf(':');
    return colon < 0 ? QString() : line.left(colon);
}

QStringList TCozyBabyReplay::pieces(const QString& text) {
    QStringList pieces;
    // Leading, trailing and doubled dashes leave empty pieces, which are dropped, so "-A0--A2-"
    // gives A0 and A2.
    for (const QString& piece : text.split('-')) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty()) pieces << trimmed;
    }
    return pieces;
}

quint8 TCozyBabyReplay::pieceByte(const QString& piece) {
    // A limit of 16 digits keeps toULongLong within 64 bits; signs and "0x" do not match.
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{1,16}$"));
    if (!hex.match(piece).hasMatch())
        throw TError(QStringLiteral("'%1' is not a valid hexadecimal number").arg(piece));
    // Only the low byte survives: "1FF" gives FF.
    return static_cast<quint8>(piece.toULongLong(nullptr, 16) & 0xFF);
}

QByteArray TCozyBabyReplay::bytes(const QString& text) {
    QByteArray bytes;
    for (const QString& piece : pieces(text)) bytes.append(static_cast<char>(pieceByte(piece)));
    return bytes;
}

QStringList TCozyBabyReplay::loadLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TIOError(QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()));
    return lines(file.readAll());
}

QStringList TCozyBabyReplay::lines(const QByteArray& bytes) {
    // CRLF is tried first, so it counts as one break and not two with an empty line between them.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList found = TWin1252::decode(bytes).split(lineBreak);
    // Only one empty entry is removed: "a\n\n" yields "a" and an empty line, and empty input
    // yields no lines at all.
    if (!found.isEmpty() && found.last().isEmpty()) found.removeLast();
    return found;
}
