/*
 * Renders per-device traffic figures and process figures in the Prometheus text format. text()
 * writes each metric family as its HELP and TYPE lines followed by its samples. First come the six
 * series in the table, one sample per device in list order, then the last-error timestamps, then
 * the process-wide figures without labels. process() fills only threads, descriptors and resident
 * bytes, so callers set devices and paneLinesDropped themselves before calling text().
 */
#include "lab/metrics.h"

#include <functional>

#include "platform/descriptor_limit.h"
#include "platform/process_status.h"
#include "window/device_list_model.h"

namespace {

void family(QByteArray& text, const char* name, const char* type, const char* help) {
    text += QByteArray("# HELP ") + name + ' ' + help + "\n# TYPE " + name + ' ' + type + '\n';
}

void sample(QByteArray& text, const char* name, const QByteArray& labels, qint64 value) {
    // With empty labels the name is followed directly by a space and the value, as in
    // "tessaly_threads 12".
    text += name + labels + ' ' + QByteArray::number(value) + '\n';
}

// One per-device family: its name, Prometheus type, help text and how to read its value from a
// row.
struct TDeviceSeries {
    const char* name;
    const char* type;
    const char* help;
    std::function<qint64(const TDeviceRow&)> value;
};

}  // namespace

TMetrics::TProcess TMetrics::process() {
    TProcess figures;
    figures.threads = TProcessStatus::threads();
    figures.descriptors = TDescriptorLimit::inUse();
    figures.residentBytes = TProcessStatus::residentBytes();
    return figures;
}

QByteArray TMetrics::labelValue(const QString& value) {
    QByteArray escaped;
    // Works on the UTF-8 bytes; bytes of multi-byte characters never equal the three escaped ASCII
    // characters, so they pass through unchanged. Example: a"b becomes a\"b.
    for (const char c : value.toUtf8()) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '"')
            escaped += "\\\"";
        else if (c == '\n')
            escaped += "\\n";
        else
            escaped += c;
    }
    return escaped;
}

QByteArray TMetrics::text(const QList<TDeviceRow>& devices, const TProcess& process) {
    static const TDeviceSeries series[] = {
        {"tessaly_device_messages_received_total", "counter", "Messages the device received.",
         [](const TDeviceRow& row) { return row.in; }},
        {"tessaly_device_messages_sent_total", "counter", "Messages the device sent.",
         [](const TDeviceRow& row) { return row.out; }},
        {"tessaly_device_bytes_received_total", "counter", "Bytes of the messages the device received.",
         [](const TDeviceRow& row) { return row.bytesIn; }},
        {"tessaly_device_bytes_sent_total", "counter", "Bytes of the messages the device sent.",
         [](const TDeviceRow& row) { return row.bytesOut; }},
        {"tessaly_device_connections_open", "gauge", "Connections the device holds now.",
         [](const TDeviceRow& row) { return qint64(row.connections); }},
        {"tessaly_device_errors_total", "counter", "Errors the device reported.",
         [](const TDeviceRow& row) { return row.errors; }},
    };
    // Labels are built once per device and reused by every family, so index i of labels matches
    // index i of devices.
    QList<QByteArray> labels;
    labels.reserve(devices.size());
    for (const TDeviceRow& row : devices)
        labels << "{device=\"" + labelValue(row.name) + "\",instrument=\"" + labelValue(row.instrument) +
                      "\"}";

    QByteArray text;
    for (const TDeviceSeries& each : series) {
        family(text, each.name, each.type, each.help);
        // With an empty device list each family still gets its HELP and TYPE lines, just no
        // samples.
        for (qsizetype i = 0; i < devices.size(); ++i)
            sample(text, each.name, labels.at(i), each.value(devices.at(i)));
    }
    // Seconds with milliseconds, as Prometheus writes times.
    family(text, "tessaly_device_last_error_timestamp_seconds", "gauge",
           "When the device reported its last error, in seconds since the epoch; 0 before any.");
    for (qsizetype i = 0; i < devices.size(); ++i) {
        const qint64 ms = devices.at(i).lastErrorMs;
        // Milliseconds become seconds with three decimals: 1234 gives "1.234", and 0 gives
        // "0.000".
        text += "tessaly_device_last_error_timestamp_seconds" + labels.at(i) + ' ' +
                QByteArray::number(double(ms) / 1000, 'f', 3) + '\n';
    }

    family(text, "tessaly_devices", "gauge", "Devices loaded.");
    sample(text, "tessaly_devices", {}, process.devices);
    family(text, "tessaly_threads", "gauge", "Threads of the process.");
    sample(text, "tessaly_threads", {}, process.threads);
    family(text, "process_open_fds", "gauge", "Open file descriptors.");
    sample(text, "process_open_fds", {}, process.descriptors);
    family(text, "process_resident_memory_bytes", "gauge", "Resident memory size in bytes.");
    sample(text, "process_resident_memory_bytes", {}, process.residentBytes);
    family(text, "tessaly_pane_lines_dropped_total", "counter",
           "Traffic lines the pane dropped to stay within its bounds.");
    sample(text, "tessaly_pane_lines_dropped_total", {}, process.paneLinesDropped);
    return text;
}
