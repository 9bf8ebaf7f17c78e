#pragma once

#include <QByteArray>

// What the system says of this process now.
class TProcessStatus {
public:
    static qint64 threads();
    static qint64 residentBytes();

    // A "Name:  value" field of /proc/PID/status text, as a number; -1 when it has none.
    static qint64 field(const QByteArray& status, const QByteArray& name);
};
