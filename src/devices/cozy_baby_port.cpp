#include "devices/cozy_baby_port.h"

#include "core/listen_port.h"

#include "platform/errors.h"

quint16 TCozyBabyPort::listenPort(const QString& text) {
    return TListenPort::fromText(text, kDefaultListenPort);
}

int TCozyBabyPort::clientPort(const QString& text) {
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    return ok ? port : 0;
}
