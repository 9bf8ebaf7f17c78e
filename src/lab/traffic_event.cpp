#include "lab/traffic_event.h"

#include <QJsonDocument>

#include "platform/clock.h"

QJsonObject TTrafficEvent::toJson() const {
    QJsonObject json{{"sequence", sequence},
                     {"time", TClock::withOffset(time)},
                     {"panel", panel},
                     {"direction", direction()},
                     {"peerAddress", peerAddress},
                     {"peerPort", peerPort},
                     {"bytes", QString::fromLatin1(bytes.toBase64())},
                     {"text", text}};
    // Only on fault lines, so a capture without faults reads as before.
    if (fault) json.insert("fault", true);
    return json;
}

QByteArray TTrafficEvent::toJsonLine() const {
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact) + '\n';
}
