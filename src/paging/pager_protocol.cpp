/*
 * Stateless helpers for pager SOAP text: they fill manual templates from field values and a status
 * entry, pull tag contents out of a message, parse integers and timer seconds, format bed numbers
 * and rewrite captured alarms for a new bed and time. The three tag readers all go through
 * between().
 */
#include "paging/pager_protocol.h"

#include <limits>

namespace {

// Gives the text after the first marker up to the next '<', or to the end when no '<' follows, and
// empty when the marker is absent; "<RequestID>42</RequestID>" gives "42".
QString between(const QString& message, const QString& marker) {
    const qsizetype start = message.indexOf(marker);
    if (start < 0) return {};
    const qsizetype from = start + marker.size();
    const qsizetype end = message.indexOf(QLatin1Char('<'), from);
    return end < 0 ? message.mid(from) : message.mid(from, end - from);
}

// Longer than this a timer interval in milliseconds no longer fits.
constexpr int kMaxSeconds = std::numeric_limits<int>::max() / 1000;
constexpr int kDefaultSeconds = 30;

}  // namespace

QStringList TPagerProtocol::statusEntries() {
    return {QStringLiteral("<empty>"),    QStringLiteral("I=Information"), QStringLiteral("N=Notice"),
            QStringLiteral("A=Advisory"), QStringLiteral("W=Warning"),     QStringLiteral("C=Crisis")};
}

// "W=Warning" gives "W"; only an entry containing "empty" gives an empty letter.
QString TPagerProtocol::statusLetter(const QString& entry) {
    if (entry.contains(QLatin1String("empty"))) return {};
    return entry.left(1);
}

QString TPagerProtocol::fillManual(const QString& aTemplate, const TPagerManualFields& fields,
                                   const QString& statusEntry) {
    QString message = aTemplate;
    message.replace(QLatin1String("%BED"), fields.bed);
    message.replace(QLatin1String("%NAME"), fields.name);
    message.replace(QLatin1String("%PATID"), fields.patientId);
    message.replace(QLatin1String("%ALARM"), fields.alarm);
    message.replace(QLatin1String("%IDBED"), fields.bedId);
    message.replace(QLatin1String("%DEP"),
                    fields.department.isEmpty() ? QStringLiteral("1") : fields.department);
    // Only the literal "|I|" slot takes the chosen letter; with the empty entry it becomes "||".
    message.replace(QLatin1String("|I|"), QLatin1Char('|') + statusLetter(statusEntry) + QLatin1Char('|'));
    return message;
}

QString TPagerProtocol::requestId(const QString& message) {
    return between(message, QStringLiteral("<RequestID>"));
}

QString TPagerProtocol::description(const QString& message) {
    return between(message, QStringLiteral("<Description>"));
}

// Matches the first tag whose name ends in "ption", such as <Description>.
QString TPagerProtocol::labelDescription(const QString& message) {
    return between(message, QStringLiteral("ption>"));
}

// Skips leading spaces, takes one optional sign, then digits up to the first non-digit: " -12abc"
// gives -12, and text without digits gives 0.
int TPagerProtocol::leadingInteger(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' ')) ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        negative = text.at(i++) == QLatin1Char('-');
    qint64 value = 0;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
        value = value * 10 + text.at(i).digitValue();
        // Checking after each digit keeps the qint64 from overflowing; any magnitude above the int
        // maximum gives 0.
        if (value > std::numeric_limits<int>::max()) return 0;
    }
    return static_cast<int>(negative ? -value : value);
}

int TPagerProtocol::automaticSeconds(const QString& text) {
    bool ok = false;
    const int seconds = text.toInt(&ok);
    // Non-numbers, zero, negatives and values above kMaxSeconds (2147483) all fall back to 30.
    return ok && seconds > 0 && seconds <= kMaxSeconds ? seconds : kDefaultSeconds;
}

QString TPagerProtocol::bedText(int bed) {
    // Beds below 100 are padded to three digits with the sign in front: 7 gives "007", -5 gives
    // "-005", 123 stays "123".
    if (bed >= 100) return QString::number(bed);
    const QString digits = QStringLiteral("%1").arg(qAbs(bed), 3, 10, QLatin1Char('0'));
    return bed < 0 ? QLatin1Char('-') + digits : digits;
}

QString TPagerProtocol::rewriteAutomatic(const QString& alarm, const QString& bedText, const QString& time) {
    const QString bed = QStringLiteral("ICU-") + bedText;
    QString message = alarm;
    // Only "ICU-001" followed by '|' or '<' is replaced, so with bedText "012" the text "ICU-001|"
    // becomes "ICU-012|".
    message.replace(QLatin1String("ICU-001|"), bed + QLatin1Char('|'));
    message.replace(QLatin1String("ICU-001<"), bed + QLatin1Char('<'));
    message.replace(QLatin1String("VELMORAX|"), QStringLiteral("VMX-") + time + QLatin1Char('|'));
    return message;
}

// Returns the text after the third '|': "a|b|c|CODE" gives "CODE". With fewer bars it gives the
// text after the last one, and the whole string when there is none.
QString TPagerProtocol::alarmCode(const QString& description) {
    qsizetype cut = -1;
    for (int bar = 0; bar < 3; ++bar) {
        const qsizetype next = description.indexOf(QLatin1Char('|'), cut + 1);
        if (next < 0) break;
        cut = next;
    }
    return description.mid(cut + 1);
}
