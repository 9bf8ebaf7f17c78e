/*
 * Text helpers for panels and the traffic log: control characters 0 to 31 are written as bracketed
 * names from a table indexed by their code, and the file also has delimiter reading, blank
 * trimming, ASCII lower-casing and the note that ends a cut text. printable() and
 * appendPrintable() share the table and the named() test.
 */
#include "core/string_utils.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// The index is the character code: entry 13 is "[CR]", entry 27 "[ESC]".
constexpr std::array<const char*, 32> kControlNames = {
    "[NUL]", "[SOH]", "[STX]", "[ETX]", "[EOT]", "[ENQ]", "[ACK]", "[BEL]", "[BS]",  "[HT]",  "[LF]",
    "[VT]",  "[FF]",  "[CR]",  "[SO]",  "[SI]",  "[DLE]", "[DC1]", "[DC2]", "[DC3]", "[DC4]", "[NAK]",
    "[SYN]", "[ETB]", "[CAN]", "[EM]",  "[SUB]", "[ESC]", "[FS]",  "[GS]",  "[RS]",  "[US]"};

bool named(QChar c) {
    // Only codes 0 to 31 are named; DEL (0x7F) and the space pass through unchanged.
    return c.unicode() < kControlNames.size();
}

}  // namespace

QString TStringUtils::printable(const QString& aString) {
    // Most messages hold no control character: the copy then shares their text.
    if (std::none_of(aString.begin(), aString.end(), named)) return aString;
    QString result;
    appendPrintable(result, aString);
    return result;
}

void TStringUtils::appendPrintable(QString& aOut, const QString& aString) {
    // Sized first and written in place: a flood of control bytes makes megabytes of names.
    qsizetype size = 0;
    // The first pass counts the output size: "A\r\n" needs 1 + 4 + 4 = 9 characters.
    for (QChar c : aString) size += named(c) ? qsizetype(std::strlen(kControlNames[c.unicode()])) : 1;
    const qsizetype start = aOut.size();
    // The new room goes after aOut's existing text, which stays as it was.
    aOut.resize(start + size);
    QChar* out = aOut.data() + start;
    for (QChar c : aString) {
        if (!named(c)) {
            *out++ = c;
            continue;
        }
        for (const char* name = kControlNames[c.unicode()]; *name; ++name) *out++ = QLatin1Char(*name);
    }
}

QString TStringUtils::readString(QString& mainString, QChar aChar) {
    const qsizetype position = mainString.indexOf(aChar);
    // "a|b" read up to '|' returns "a" and leaves "b"; "|b" returns an empty field, just as a
    // missing delimiter does.
    if (position < 0) return {};
    const QString field = mainString.left(position);
    mainString.remove(0, position + 1);
    return field;
}

QString TStringUtils::trim(const QString& aString) {
    qsizetype first = 0;
    qsizetype last = aString.size();
    while (first < last && aString.at(first).unicode() <= SP) ++first;
    while (last > first && aString.at(last - 1).unicode() <= SP) --last;
    return aString.mid(first, last - first);
}

QString TStringUtils::lowerAscii(const QString& aString) {
    QString lower = aString;
    for (QChar& c : lower)
        if (c >= 'A' && c <= 'Z') c = QChar(c.unicode() + ('a' - 'A'));
    return lower;
}

QString TStringUtils::cutNote(qsizetype aWholeLength) {
    // For 70000 this gives " … (70000 characters in all)".
    return QStringLiteral(" \u2026 (%1 characters in all)").arg(aWholeLength);
}
