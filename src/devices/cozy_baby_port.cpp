/*
 * Parses the trimmed port text as an int; 0 when parsing fails.
 */
#include "devices/cozy_baby_port.h"

int TCozyBabyPort::clientPort(const QString& text) {
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    return ok ? port : 0;
}
