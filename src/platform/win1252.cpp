#include "platform/win1252.h"

#include <QList>
#include <array>

namespace {

// Code points of the bytes 0x80 to 0x9F. The five holes of the code page map to the
// C1 controls of the same value, as Windows converts them.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

char TWin1252::encodeChar(char32_t codePoint) {
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return static_cast<char>(codePoint);
    for (std::size_t i = 0; i < kHighControls.size(); ++i)
        if (kHighControls[i] == codePoint) return static_cast<char>(0x80 + i);
    return '?';
}

QChar TWin1252::decodeByte(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) return QChar(kHighControls[byte - 0x80]);
    return QChar(byte);
}

QByteArray TWin1252::encode(const QString& text) {
    QByteArray bytes;
    append(bytes, text);
    return bytes;
}

void TWin1252::append(QByteArray& bytes, QStringView text) {
    // Written in place: a line of megabytes (a flood in a log) is one pass, not a call a byte.
    // A pair of halves makes one byte, so the text's length is the most it takes.
    const qsizetype start = bytes.size();
    bytes.resize(start + text.size());
    char* out = bytes.data() + start;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() < 0x80) {
            *out++ = static_cast<char>(c.unicode());
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            // A pair is one code point; a lone half is no character and becomes '?'.
            *out++ = encodeChar(QChar::surrogateToUcs4(c, text[++i]));
        } else {
            *out++ = c.isSurrogate() ? '?' : encodeChar(c.unicode());
        }
    }
    bytes.truncate(out - bytes.constData());
}

QString TWin1252::decode(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    for (char byte : bytes) text.append(decodeByte(static_cast<unsigned char>(byte)));
    return text;
}
