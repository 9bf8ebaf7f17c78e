/*
 * Checks that TFixedClock pins TClock::now to a given moment only while it lives, and that
 * timeOfDay gives two-digit hours, minutes and seconds joined by a chosen separator.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

TEST(Clock, FixedClockHoldsForItsScopeOnly) {
    const QDateTime at(QDate(2022, 9, 6), QTime(14, 5, 33));
    {
        TFixedClock fixed(at);
        EXPECT_EQ(TClock::now(), at);
    }
    // Once the fixed clock is destroyed, now is back within five seconds of the real time.
    EXPECT_LT(qAbs(TClock::now().secsTo(QDateTime::currentDateTime())), 5);
}

TEST(Clock, TimeOfDayReadsAsTheFormatWouldWithEitherSeparator) {
    const QTime cases[] = {QTime(0, 0, 0), QTime(9, 5, 7), QTime(14, 5, 33), QTime(23, 59, 59)};
    for (const QTime& time : cases) {
        const QDateTime at(QDate(2022, 9, 6), time);
        // Midnight and single-digit fields check the zero padding, e.g. 9:05:07 gives "09.05.07".
        EXPECT_EQ(TClock::timeOfDay(at, '.'), at.toString("hh.mm.ss"));
        EXPECT_EQ(TClock::timeOfDay(at, ':'), at.toString("hh:mm:ss"));
    }
}
