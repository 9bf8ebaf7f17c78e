/*
 * Formats bytes as a hex dump of 16 per line: an eight-digit hex offset, the bytes in upper-case
 * hex, and the printable ASCII between bars, capped at aLimit bytes with a closing line giving the
 * whole size when cut.
 */
#include "window/hex_dump.h"

#include <QStringList>

namespace {

const qsizetype kPerLine = 16;

QString dumpLine(const QByteArray& aBytes, qsizetype aOffset) {
    const QByteArray chunk = aBytes.mid(aOffset, kPerLine);
    QString hex;
    QString shown;
    for (const char c : chunk) {
        const auto byte = static_cast<unsigned char>(c);
        hex += QStringLiteral("%1 ").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
        shown += byte >= 0x20 && byte < 0x7F ? QLatin1Char(c) : QLatin1Char('.');
    }
    return QStringLiteral("%1  %2 |%3|")
        .arg(aOffset, 8, 16, QLatin1Char('0'))
        .arg(hex, -3 * kPerLine)
        .arg(shown);
}

}  // namespace

QString THexDump::dump(const QByteArray& aBytes, qsizetype aLimit, qsizetype aWhole) {
    QStringList lines;
    const QByteArray shown = aBytes.left(aLimit);
    // A negative aWhole means the array's own size; 100 bytes with a limit of 32 give two lines
    // and "… 100 bytes in all".
    const qsizetype whole = aWhole < 0 ? aBytes.size() : aWhole;
    for (qsizetype offset = 0; offset < shown.size(); offset += kPerLine) lines << dumpLine(shown, offset);
    if (shown.size() < whole) lines << QStringLiteral("\u2026 %1 bytes in all").arg(whole);
    return lines.join('\n');
}
