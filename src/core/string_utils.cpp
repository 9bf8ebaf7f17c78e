#include "core/string_utils.h"

#include <algorithm>

#include <array>

namespace {

constexpr std::array<const char*, 32> kControlNames = {
    "[NUL]", "[SOH]", "[STX]", "[ETX]", "[EOT]", "[ENQ]", "[ACK]", "[BEL]", "[BS]",  "[HT]",  "[LF]",
    "[VT]",  "[FF]",  "[CR]",  "[SO]",  "[SI]",  "[DLE]", "[DC1]", "[DC2]", "[DC3]", "[DC4]", "[NAK]",
    "[SYN]", "[ETB]", "[CAN]", "[EM]",  "[SUB]", "[ESC]", "[FS]",  "[GS]",  "[RS]",  "[US]"};

}  // namespace

QString TStringUtils::printable(const QString& aString) {
    // Most messages hold no control character: the copy then shares their text.
    const auto named = [](QChar c) { return c.unicode() < kControlNames.size(); };
    if (std::none_of(aString.begin(), aString.end(), named)) return aString;
    QString result;
    result.reserve(aString.size());
    for (QChar c : aString) {
        if (c.unicode() < kControlNames.size())
            result += QLatin1String(kControlNames[c.unicode()]);
        else
            result += c;
    }
    return result;
}

QString TStringUtils::readString(QString& mainString, QChar aChar) {
    const qsizetype position = mainString.indexOf(aChar);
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
