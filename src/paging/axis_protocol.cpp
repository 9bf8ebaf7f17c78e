/*
 * Stamps received text with the time; CR LF is turned first, so it gives one line break, not two.
 */
#include "paging/axis_protocol.h"

QString TAxisProtocol::line(const QDateTime& aTime, const QString& aText) {
    QString text = aText;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return aTime.toString(QStringLiteral("hh:mm:ss")) + QStringLiteral(" : ") + text;
}
