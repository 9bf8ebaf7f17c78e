#pragma once

#include <QByteArray>
#include <QString>

// The bytes of a traffic message, shown sixteen to a line.
class THexDump {
public:
    // The simulators carry binary frames one byte per character; a text with
    // wider characters is shown as the UTF-8 it stands for.
    static QByteArray bytesOf(const QString& aText);
    // "offset  hex bytes  |printable|" lines; at most aLimit bytes, then a line
    // with the full count.
    static QString dump(const QByteArray& aBytes, qsizetype aLimit);
};
