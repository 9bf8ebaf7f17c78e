/*
 * Builds and recognises the MLLP-framed HL7 text the simulators exchange. Templates are wrapped in
 * VT and CR FS CR, and a received chunk that holds a query gets a fixed acknowledgement stamped
 * with the current clock.
 */
#include "hl7/mllp.h"

#include "platform/clock.h"

QString TMllp::frame(const QStringList& segments) {
    // For example, {"MSH|a", "PID|b"} gives VT "MSH|a" CR LF "PID|b" CR FS CR, and an empty list
    // gives VT CR FS CR.
    return QChar(kStartBlock) + segments.join(QLatin1String(kSegmentEnd)) + QLatin1String(kTemplateEnd);
}

bool TMllp::isQuery(const QString& received) {
    return received.contains(QLatin1String(kQueryType), Qt::CaseSensitive);
}

QString TMllp::queryAcknowledgement(const QDateTime& now) {
    // The query's own control id is not echoed: MSH-10 and MSA-2 are always "1" and "2".
    const QString stamp = now.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral("+0200");
    // The header and MSA segments are separated by CR alone, unlike the CR LF of frame.
    return QChar(kStartBlock) + QStringLiteral("MSH|^~\\&|eGateway||||") + stamp +
           QStringLiteral("||ACK^R01|1|P|2.6|||AL|NE||UNICODE UTF-8\rMSA|AA|2") + QLatin1String(kTemplateEnd);
}

QString TMllp::answerQuery(const QString& received) {
    return isQuery(received) ? queryAcknowledgement(TClock::now()) : QString();
}
