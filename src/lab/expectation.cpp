/*
 * Turns the words of an expect line into a TExpectation, then tests traffic events against it and
 * words the report when none matched. parse first strips an optional trailing within clause, then
 * an optional panel word, then the RX or TX word, and keeps the rest as the pattern. It throws
 * TError on a missing direction, on an empty pattern, or on a pattern the regex engine rejects.
 */
#include "lab/expectation.h"

#include "lab/traffic_event.h"
#include "platform/errors.h"

namespace {

// At most nine digits, so toInt cannot overflow an int.
const QRegularExpression kWithin(QStringLiteral("\\s+within\\s+(\\d{1,9})\\s*$"));

}  // namespace

TExpectation TExpectation::parse(const QString& words) {
    TExpectation expectation;
    QString rest = words.trimmed();
    if (const QRegularExpressionMatch within = kWithin.match(rest); within.hasMatch()) {
        expectation.withinMs = within.captured(1).toInt();
        // Cuts at the whitespace before within, so "RX ok within 200" leaves "RX ok" and sets
        // withinMs to 200.
        rest.truncate(within.capturedStart());
    }
    QStringList parts = rest.split(' ', Qt::SkipEmptyParts);
    if (!parts.isEmpty() && parts.first() != "RX" && parts.first() != "TX") {
        expectation.panel = parts.first();
        rest = rest.mid(rest.indexOf(' ') + 1).trimmed();
        parts.removeFirst();
    }
    if (parts.isEmpty() || (parts.first() != "RX" && parts.first() != "TX"))
        throw TError("expect needs RX or TX: " + words.trimmed());
    expectation.rx = parts.first() == "RX";
    QString regex = rest.mid(2).trimmed();
    if (regex.size() >= 2 && regex.startsWith('"') && regex.endsWith('"'))
        regex = regex.mid(1, regex.size() - 2);
    if (regex.isEmpty()) throw TError("expect needs a regular expression: " + words.trimmed());
    expectation.pattern.setPattern(regex);
    if (!expectation.pattern.isValid())
        throw TError("bad regular expression " + regex + ": " + expectation.pattern.errorString());
    return expectation;
}

bool TExpectation::matches(const TTrafficEvent& event) const {
    if (event.rx != rx || (!panel.isEmpty() && event.panel != panel)) return false;
    return pattern.match(event.text).hasMatch();
}

QString TExpectation::failureText() const {
    return QStringLiteral("no %1 line%2 matched \"%3\" within %4 ms")
        .arg(rx ? "RX" : "TX", panel.isEmpty() ? QString() : " of " + panel, pattern.pattern())
        .arg(withinMs);
}
