#pragma once

#include <QDateTime>
#include <functional>

// The program's idea of "now"; tests fix it.
class TClock {
public:
    static QDateTime now();
    static void set(std::function<QDateTime()> source);
    static void reset();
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
