#pragma once

#include <QByteArray>
#include <QString>

// The Western European 8-bit code page, the same on every system.
// Characters it cannot hold are written as '?', as Windows does.
class TWin1252 {
public:
    static QByteArray encode(const QString& text);
    // The same, appended to bytes: a log line of megabytes is encoded without a copy of it.
    static void append(QByteArray& bytes, QStringView text);
    static QString decode(const QByteArray& bytes);
    static char encodeChar(char32_t codePoint);
    static QChar decodeByte(unsigned char byte);
};
