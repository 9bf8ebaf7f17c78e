#include "app/traffic_event.h"

#include <QJsonDocument>
#include <cstdlib>

namespace {

// ISO 8601 with milliseconds and the offset from UTC, "+00:00" included, so a reader
// elsewhere or after a change of daylight saving time places the event exactly.
QString withOffset(const QDateTime& time) {
    const int offset = time.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + (offset < 0 ? '-' : '+') +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

QJsonObject TTrafficEvent::toJson() const {
    QJsonObject json{{"sequence", sequence},
                     {"time", withOffset(time)},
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
