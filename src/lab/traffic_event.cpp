#include "lab/traffic_event.h"

#include <QJsonDocument>

#include "core/line_cost.h"
#include "platform/clock.h"
#include "window/traffic_model.h"

qint64 TTrafficEvent::weight() const {
    return bytes.size() + text.size() * qint64(sizeof(QChar)) + kLineCost;
}

QString TTrafficEvent::paneDirection() const {
    return TTrafficModel::direction(rx, !note);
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
    // New fields are only added, so scripts that read the others read on as before.
    json.insert("instrument", instrument);
    // Only on fault lines and notes, so a capture without them reads as before.
    if (fault) json.insert("fault", true);
    if (note) json.insert("note", true);
    return json;
}

QByteArray TTrafficEvent::toJsonLine() const {
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact) + '\n';
}
