#pragma once

#include <QByteArray>
#include <QList>

struct TDeviceRow;

// GET /metrics: each device's traffic, connections and errors and the process's own figures,
// in the Prometheus text format (version 0.0.4) a cluster's monitoring already reads.
class TMetrics {
public:
    static constexpr const char* kContentType = "text/plain; version=0.0.4; charset=utf-8";

    struct TProcess {
        qint64 devices = 0;
        qint64 threads = 0;
        qint64 descriptors = 0;
        qint64 residentBytes = 0;
        qint64 paneLinesDropped = 0;
    };
    // The figures of this process now; devices and paneLinesDropped are the caller's.
    static TProcess process();

    static QByteArray text(const QList<TDeviceRow>& devices, const TProcess& process);
    // A label's value with backslash, double quote and line feed escaped.
    static QByteArray labelValue(const QString& value);
};
