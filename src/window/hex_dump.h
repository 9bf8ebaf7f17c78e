#pragma once

#include <QByteArray>
#include <QString>

// The bytes of a traffic message, shown sixteen to a line.
class THexDump {
public:
    // "offset  hex bytes  |printable|" lines of aBytes, at most aLimit of them, then
    // a line with the full count: aWhole, or the size of aBytes when negative.
    static QString dump(const QByteArray& aBytes, qsizetype aLimit, qsizetype aWhole = -1);
};
