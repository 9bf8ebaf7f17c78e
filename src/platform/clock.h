#pragma once

#include <QDateTime>
#include <functional>

// The program's idea of "now"; tests fix it.
class TClock {
public:
    static QDateTime now();
    static void set(std::function<QDateTime()> source);
    static void reset();
    // "hh.mm.ss" with the separator given, without QDateTime's format parser: every
    // traffic line carries one.
    static QString timeOfDay(const QDateTime& aTime, char aSeparator);
    // ISO 8601 with milliseconds and the offset from UTC, "+00:00" included, so a reader
    // elsewhere or after a change of daylight saving time places the moment exactly.
    static QString withOffset(const QDateTime& aTime);
};

// Fixes the clock for the lifetime of the object.
class TFixedClock {
public:
    explicit TFixedClock(const QDateTime& at) {
        TClock::set([at] { return at; });
    }
    ~TFixedClock() { TClock::reset(); }
    TFixedClock(const TFixedClock&) = delete;
    TFixedClock& operator=(const TFixedClock&) = delete;
};
