#include "lab/traffic_event.h"

#include <QJsonDocument>

#include "core/line_cost.h"
#include "platform/clock.h"

qint64 TTrafficEvent::weight() const {
    return bytes.size() + text.size() * qint64(sizeof(QChar)) + kLineCost;
}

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
