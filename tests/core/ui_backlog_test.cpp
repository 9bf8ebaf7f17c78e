#include "core/ui_backlog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <thread>

#include "core/event_list.h"
#include "core/ui_thread.h"
#include "wait_until.h"

namespace {

// Each case sets its own bounds and leaves the defaults behind.
class UiBacklogTest : public ::testing::Test {
protected:
    void TearDown() override {
        TUiBacklog::setBounds(TUiBacklog::kDefaultMaxEvents, TUiBacklog::kDefaultMaxBytes);
    }
};

TEST_F(UiBacklogTest, AThreadWaitsWhileOverEitherBoundAndGoesOnWhenItDrains) {
    const struct {
        const char* name;
        qint64 events;
        qint64 bytes;
    } cases[] = {{"by events", 3, 0}, {"by bytes", 1, 1000}};
    TUiBacklog::setBounds(3, 1000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TUiBacklog::add(c.events, c.bytes);
        ASSERT_TRUE(TUiBacklog::full());
        std::atomic<bool> passed = false;
        std::thread reader([&] {
            TUiBacklog::waitForRoom([] { return false; });
            passed = true;
        });
        runEventLoop(50ms);
        EXPECT_FALSE(passed) << "a full backlog holds the reader back";
        TUiBacklog::done(c.events, c.bytes);
        EXPECT_TRUE(waitUntil([&] { return passed.load(); }));
        reader.join();
        EXPECT_EQ(TUiBacklog::events(), 0);
        EXPECT_EQ(TUiBacklog::bytes(), 0);
    }
}

TEST_F(UiBacklogTest, AStopEndsTheWaitAndTheUiThreadNeverWaits) {
    TUiBacklog::setBounds(1, 1000);
    TUiBacklog::add(1, 0);
    TUiBacklog::waitForRoom([] { return false; });  // returns: this is the UI thread

    std::atomic<bool> stop = false;
    std::atomic<bool> passed = false;
    std::thread reader([&] {
        TUiBacklog::waitForRoom([&] { return stop.load(); });
        passed = true;
    });
    stop = true;
    EXPECT_TRUE(waitUntil([&] { return passed.load(); }));
    reader.join();
    TUiBacklog::done(1, 0);
}

TEST_F(UiBacklogTest, QueuedWorkCountsUntilItRunsOrItsReceiverIsGone) {
    auto receiver = std::make_unique<QObject>();
    int ran = 0;
    std::thread([&] {
        onUiThread(receiver.get(), [&ran] { ++ran; }, 10);
        onUiThread(receiver.get(), [&ran] { ++ran; }, 10);
    }).join();
    EXPECT_EQ(TUiBacklog::events(), 2);
    EXPECT_EQ(TUiBacklog::bytes(), 20);
    EXPECT_TRUE(waitUntil([&] { return ran == 2; }));
    EXPECT_EQ(TUiBacklog::events(), 0);

    std::thread([&] { onUiThread(receiver.get(), [&ran] { ++ran; }); }).join();
    receiver.reset();
    EXPECT_EQ(TUiBacklog::events(), 0) << "work that will never run no longer counts";
    EXPECT_EQ(ran, 2);
}

class EventListTest : public ::testing::TestWithParam<int> {};

TEST_P(EventListTest, KeepsTheNewestLinesUpToItsCapFromAnyThread) {
    const int cap = GetParam();
    TEventList::setDefaultCapacity(cap);
    TEventList list;
    TEventList::setDefaultCapacity(TEventList::kDefaultCapacity);
    EXPECT_EQ(list.capacity(), cap);

    QStringList sent;
    for (int i = 0; i < 25; ++i) sent << QStringLiteral("line %1").arg(i);
    std::thread([&] {
        for (const QString& line : sent.mid(0, 20)) list.append(line);
    }).join();
    EXPECT_EQ(TUiBacklog::events(), 20) << "queued lines weigh on the gauge until shown";
    for (const QString& line : sent.mid(20)) list.append(line);  // after the queued ones

    EXPECT_EQ(list.toPlainText(), sent.mid(qMax(0, sent.size() - cap)).join('\n'));
    EXPECT_EQ(TUiBacklog::events(), 0);
    EXPECT_EQ(TUiBacklog::bytes(), 0);
}

INSTANTIATE_TEST_SUITE_P(Caps, EventListTest, ::testing::Values(1, 5, 20, 10000));

}  // namespace
