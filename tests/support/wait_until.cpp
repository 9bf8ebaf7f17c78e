/*
 * Both helpers step 5 ms at a time through QTest::qWait, which keeps processing events meanwhile.
 */
#include "wait_until.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
    QDeadlineTimer timer(deadline);
    while (!done()) {
        // done is asked once more after expiry, so a condition met during the last step still
        // counts.
        if (timer.hasExpired()) return done();
        QTest::qWait(5);
    }
    return true;
}

void runEventLoop(std::chrono::milliseconds duration) {
    QDeadlineTimer timer(duration);
    while (!timer.hasExpired()) QTest::qWait(5);
}
