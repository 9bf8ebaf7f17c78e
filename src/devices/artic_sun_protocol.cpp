/*
 * Builds the device's comma-separated status line by filling a placeholder template with field
 * texts, and builds the text shown when a client connects.
 */
#include "devices/artic_sun_protocol.h"

#include <QtEndian>

QString TArticSunProtocol::templateText() {
    QString line = QStringLiteral("$");
    for (int n = 1; n <= kFieldCount; ++n) line += QStringLiteral(",$%1$").arg(n);
    return line + QLatin1Char('\n');
}

QString TArticSunProtocol::LoadAlarm(const QList<TArticSunField>& aFields) {
    QString line = templateText();
    for (const TArticSunField& field : aFields) {
        const QString value = field.text.isEmpty() ? QStringLiteral("0") : field.text;
        // A tag with no placeholder in the template, such as 0 or 24, changes nothing, and a
        // placeholder that no field names stays in the line.
        line.replace(QStringLiteral("$%1$").arg(field.tag), value);
    }
    return line;
}

QString TArticSunProtocol::clientStatus(const QHostAddress& aAddress) {
    bool isIPv4 = false;
    const quint32 hostOrder = aAddress.toIPv4Address(&isIPv4);
    // An address that is not IPv4 is shown in its usual text form.
    if (!isIPv4) return QStringLiteral("Connected to client ") + aAddress.toString();
    // The address as it sits in memory in network order, read as a little-endian number.
    return QStringLiteral("Connected to client ") + QString::number(qbswap(hostOrder));
}
