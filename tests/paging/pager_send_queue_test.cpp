/*
 * Drives the send queue with a fixture whose header sender records each text and throws a socket
 * error for "refused", and whose bodies only record. An operation sends its header at once, then
 * waits a one-second precise pause; endPause stands in for the timer firing, sends the body and
 * starts the next waiting operation. A header failure is reported and drops that operation alone,
 * operations tagged "tick" coalesce, and headerOnWire restarts a running pause.
 */
#include "paging/pager_send_queue.h"

#include <gtest/gtest.h>

#include <QTest>

#include "platform/errors.h"
#include "recording_dialogs.h"

namespace {

class PagerSendQueueTest : public ::testing::Test {
protected:
    TPagerSendQueue queue{[this](const QString& text) {
        if (text == "refused") throw TSocketError("refused");
        sent << text;
    }};
    QStringList sent;

    std::function<void()> body(const QString& text) {
        return [this, text] { sent << text; };
    }
};

}  // namespace

TEST_F(PagerSendQueueTest, HeaderThenAPreciseSecondThenTheBody) {
    queue.enqueue("H1", body("B1"));
    EXPECT_EQ(sent, QStringList{"H1"});
    ASSERT_TRUE(queue.pausing());
    EXPECT_TRUE(queue.pauseTimer()->isActive());
    EXPECT_EQ(queue.pauseTimer()->interval(), 1000);
    EXPECT_EQ(queue.pauseTimer()->timerType(), Qt::PreciseTimer);
    queue.endPause();
    EXPECT_EQ(sent, QStringList({"H1", "B1"}));
    EXPECT_FALSE(queue.pausing());
}

TEST_F(PagerSendQueueTest, ASecondOperationWaitsForTheFirst) {
    queue.enqueue("H1", body("B1"));
    queue.enqueue("H2", body("B2"));
    EXPECT_EQ(sent, QStringList{"H1"});
    EXPECT_EQ(queue.waiting(), 1u);
    queue.endPause();
    EXPECT_EQ(sent, QStringList({"H1", "B1", "H2"}));
    queue.endPause();
    EXPECT_EQ(sent, QStringList({"H1", "B1", "H2", "B2"}));
}

TEST_F(PagerSendQueueTest, AHeaderThatCannotBeSentEndsItsOperationOnly) {
    queue.enqueue("refused", body("lost"));
    EXPECT_FALSE(queue.pausing());
    // The failure text reaches the recording dialog double instead of propagating out of enqueue.
    EXPECT_EQ(TRecordingDialogs::instance().errors(), QStringList{"refused"});
    queue.enqueue("H2", body("B2"));
    queue.endPause();
    EXPECT_EQ(sent, QStringList({"H2", "B2"}));
}

TEST_F(PagerSendQueueTest, TimerTicksFallTogetherWhileOneWaits) {
    // While one "tick" operation already waits, a further "tick" is dropped, which is why "H3" and
    // "B3" are never sent.
    queue.enqueue("H1", body("B1"), "tick");
    queue.enqueue("H2", body("B2"), "tick");
    queue.enqueue("H3", body("B3"), "tick");
    EXPECT_EQ(queue.waiting(), 1u) << "the running one no longer waits, so one more may";
    queue.endPause();
    queue.endPause();
    EXPECT_EQ(sent, QStringList({"H1", "B1", "H2", "B2"}));
}

TEST_F(PagerSendQueueTest, WaitingOperationsAreBounded) {
    queue.enqueue("H", body("B"));
    // One running operation plus kMaxWaiting queued fills the queue; the next enqueue throws
    // TError and leaves the count unchanged.
    for (std::size_t i = 0; i < TPagerSendQueue::kMaxWaiting; ++i) queue.enqueue("H", body("B"));
    EXPECT_THROW(queue.enqueue("H", body("B")), TError);
    EXPECT_EQ(queue.waiting(), TPagerSendQueue::kMaxWaiting);
}

TEST_F(PagerSendQueueTest, ThePauseCountsFromWhenTheHeaderReachedTheWire) {
    queue.enqueue("H1", body("B1"));
    // After 60 ms of waiting, less than 960 ms of the 1000 ms pause remains.
    QTest::qWait(60);
    ASSERT_LT(queue.pauseTimer()->remainingTime(), 960);
    // Restarting from the wire gives the full second back.
    queue.headerOnWire();
    EXPECT_GT(queue.pauseTimer()->remainingTime(), 960) << "the connection came up only now";
    queue.endPause();
    queue.headerOnWire();
    EXPECT_FALSE(queue.pauseTimer()->isActive()) << "nothing to restart between operations";
}
