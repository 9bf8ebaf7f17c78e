#pragma once

#include <QHostAddress>
#include <QString>

#include "platform/errors.h"

// The local address a listener listens on or a client connects from, as typed in
// its box. Empty means any: a listener takes every address, a client lets the
// system choose.
class TLocalAddress {
public:
    // Null for an empty text; throws TSocketError for a text that is no IPv4 or IPv6 address.
    static QHostAddress fromText(const QString& aText) {
        const QString text = aText.trimmed();
        if (text.isEmpty()) return {};
        QHostAddress address;
        if (!address.setAddress(text))
            throw TSocketError(
                QStringLiteral("Invalid local address \"%1\": not an IPv4 or IPv6 address").arg(text));
        // A group or broadcast address is no device's own: the system would take it and answer elsewhere.
        if (address.isMulticast() || address.isBroadcast())
            throw TSocketError(
                QStringLiteral("Invalid local address \"%1\": not a unicast address").arg(text));
        return address;
    }

    // "address:port", an IPv6 address in brackets; ":port" for any address.
    static QString withPort(const QHostAddress& aAddress, quint16 aPort) {
        if (aAddress.isNull()) return QStringLiteral(":%1").arg(aPort);
        if (aAddress.protocol() == QAbstractSocket::IPv6Protocol)
            return QStringLiteral("[%1]:%2").arg(aAddress.toString()).arg(aPort);
        return QStringLiteral("%1:%2").arg(aAddress.toString()).arg(aPort);
    }
};
