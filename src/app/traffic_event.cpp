#include "app/traffic_event.h"

#include <QJsonDocument>

QJsonObject TTrafficEvent::toJson() const {
    return {{"sequence", sequence},
            {"time", time.toString(Qt::ISODateWithMs)},
            {"panel", panel},
            {"direction", direction()},
            {"peerAddress", peerAddress},
            {"peerPort", peerPort},
            {"bytes", QString::fromLatin1(bytes.toBase64())},
            {"text", text}};
}

QByteArray TTrafficEvent::toJsonLine() const {
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact) + '\n';
}
