/*
 * Rereads the Linux /proc/self/status text on each call and extracts single numeric fields from
 * it; -1 means unreadable or absent.
 */
#include "platform/process_status.h"

#include <QFile>

namespace {

QByteArray ownStatus() {
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    // A pseudo-file reports no size: read until it ends.
    return file.readAll();
}

}  // namespace

qint64 TProcessStatus::threads() {
    return field(ownStatus(), "Threads");
}

qint64 TProcessStatus::residentBytes() {
    const qint64 kilobytes = field(ownStatus(), "VmRSS");
    // VmRSS is in kB: 12345 becomes 12641280 bytes, and -1 passes through.
    return kilobytes < 0 ? -1 : kilobytes * 1024;
}

qint64 TProcessStatus::field(const QByteArray& status, const QByteArray& name) {
    for (const QByteArray& line : status.split('\n')) {
        // Matching name plus ':' keeps a shorter name from matching a longer field that starts
        // with it.
        if (!line.startsWith(name + ':')) continue;
        // "VmRSS:	  12345 kB": the number, whatever unit follows.
        const QByteArray value = line.mid(name.size() + 1).trimmed().split(' ').value(0);
        bool ok = false;
        const qint64 number = value.toLongLong(&ok);
        return ok ? number : -1;
    }
    // No matching line, including for empty status text, gives -1.
    return -1;
}
