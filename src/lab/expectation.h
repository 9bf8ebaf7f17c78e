#pragma once

#include <QRegularExpression>
#include <QString>

struct TTrafficEvent;

// "expect [Panel] RX|TX REGEX [within MS]": a traffic line of that direction,
// from that panel or any, whose printable text matches. A REGEX in double
// quotes may hold blanks; without quotes it is the rest of the line.
struct TExpectation {
    static constexpr int kDefaultWithinMs = 5000;

    QString panel;
    bool rx = false;
    QRegularExpression pattern;
    int withinMs = kDefaultWithinMs;

    // The words after "expect"; throws TError when they are no expectation.
    static TExpectation parse(const QString& words);

    bool matches(const TTrafficEvent& event) const;
    // What an unmet expectation reports.
    QString failureText() const;
};
