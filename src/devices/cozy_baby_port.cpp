#include "devices/cozy_baby_port.h"

#include "platform/errors.h"

quint16 TCozyBabyPort::listenPort(const QString& text) {
    bool ok = false;
    const qlonglong port = text.trimmed().toLongLong(&ok);
    if (!ok) return kDefaultListenPort;
    if (port < 0 || port > 65535) throw TError(QStringLiteral("%1 is not a TCP port").arg(text.trimmed()));
    return static_cast<quint16>(port);
}

int TCozyBabyPort::clientPort(const QString& text) {
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    return ok ? port : 0;
}
