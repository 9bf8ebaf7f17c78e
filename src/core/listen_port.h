#pragma once

#include <QString>

#include "platform/errors.h"

// The port a listener takes from the text of its port box.
class TListenPort {
public:
    // The text as a whole number; aFallback when the text is no number at all.
    // 0 lets the system choose a free port. A number outside 0 to 65535 is
    // refused rather than cut down to some other port.
    static quint16 fromText(const QString& aText, quint16 aFallback) {
        bool ok = false;
        const qlonglong port = aText.toLongLong(&ok, 10);
        if (!ok) return aFallback;
        if (port < 0 || port > 65535)
            throw TSocketError(
                QStringLiteral("Invalid port %1: a port is a number from 0 to 65535").arg(aText));
        return static_cast<quint16>(port);
    }
};
