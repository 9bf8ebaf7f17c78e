#include "platform/clock.h"

#include <gtest/gtest.h>

TEST(Clock, FixedClockHoldsForItsScopeOnly) {
    const QDateTime at(QDate(2022, 9, 6), QTime(14, 5, 33));
    {
        TFixedClock fixed(at);
        EXPECT_EQ(TClock::now(), at);
    }
    EXPECT_LT(qAbs(TClock::now().secsTo(QDateTime::currentDateTime())), 5);
}
