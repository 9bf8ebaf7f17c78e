/*
 * Exercises the process-wide gauge that weighs work queued for the UI thread by event count and
 * bytes. Each TSender thread holds a TBacklogTicket as its queued share and then calls
 * waitForRoom; the tests watch whether that call returns. Draining a sender drops its ticket,
 * standing in for the UI thread taking the work. Further cases show onUiThread and TEventList
 * adding weight when work is queued and removing it when the work runs or is dropped. Bounds are
 * global, so the fixture restores the defaults after each case.
 */
#include "core/ui_backlog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

#include "core/event_list.h"
#include "core/line_cost.h"
#include "core/ui_thread.h"
#include "wait_until.h"

namespace {

// Each case sets its own bounds and leaves the defaults behind.
class UiBacklogTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Without this reset, bounds set by one case would carry into later cases and other suites
        // in the same process.
        TUiBacklog::setBounds(TUiBacklog::kDefaultMaxEvents, TUiBacklog::kDefaultMaxBytes);
    }
};

// A sending thread: it queues work on its own share, then, once asked, asks for room.
class TSender {
public:
    TSender(qint64 aEvents, qint64 aBytes, bool aAsk = true) {
        // The ticket is made on the sender's own thread, the same thread that later calls
        // waitForRoom. The constructor blocks on fQueued until the ticket exists, so a test can
        // inspect the backlog right away.
        fThread = std::thread([this, aEvents, aBytes] {
            {
                std::lock_guard lock(fLock);
                fTicket.emplace(aEvents, aBytes);
            }
            fQueued = true;
            fAsked.wait(false);
            TUiBacklog::waitForRoom([this] { return fStop.load(); });
            fPassed = true;
        });
        waitUntil([this] { return fQueued.load(); });
        if (aAsk) ask();
    }
    ~TSender() {
        // Setting fStop before waking makes the wait predicate true, so waitForRoom returns and
        // join cannot hang. ask() is repeated in case the sender was built without being asked.
        fStop = true;
        ask();
        fThread.join();
    }
    void ask() {
        fAsked = true;
        fAsked.notify_all();
    }
    bool passed() const { return fPassed; }
    // The UI thread took the work.
    void drain() {
        std::lock_guard lock(fLock);
        fTicket.reset();
    }

private:
    std::mutex fLock;
    std::optional<TBacklogTicket> fTicket;
    std::atomic<bool> fQueued = false, fAsked = false, fPassed = false, fStop = false;
    std::thread fThread;
};

// Every event also weighs kLineCost bytes.
TEST_F(UiBacklogTest, ASenderWaitsWhileItsOwnShareIsFullAndOthersGoOn) {
    const struct {
        const char* name;
        qint64 maxEvents, maxBytes;
        qint64 events;
        qint64 bytes;
    } cases[] = {{"by events", 20, 1 << 20, 5, 0}, {"by bytes", 1000, 8 * kLineCost, 1, kLineCost}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TUiBacklog::setBounds(c.maxEvents, c.maxBytes);
        TSender flooding(c.events, c.bytes);
        TSender quiet(1, 10);
        EXPECT_TRUE(waitUntil([&] { return quiet.passed(); })) << "a light sender is not held back";
        runEventLoop(50ms);
        EXPECT_FALSE(flooding.passed()) << "a full share holds its sender back";
        flooding.drain();
        EXPECT_TRUE(waitUntil([&] { return flooding.passed(); }));
        quiet.drain();
        EXPECT_EQ(TUiBacklog::events(), 0);
        EXPECT_EQ(TUiBacklog::bytes(), 0);
    }
}

TEST_F(UiBacklogTest, AFullBacklogHoldsBackTheSendersHoldingTheirPart) {
    // Five heavy senders fill it; four and a light one do not.
    TUiBacklog::setBounds(1000, 14 * kLineCost);
    std::vector<std::unique_ptr<TSender>> heavy;
    for (int i = 0; i < 5; ++i) heavy.push_back(std::make_unique<TSender>(1, 2 * kLineCost, false));
    ASSERT_TRUE(TUiBacklog::full());
    for (const auto& sender : heavy) sender->ask();
    TSender light(1, 10);
    EXPECT_TRUE(waitUntil([&] { return light.passed(); }));
    runEventLoop(50ms);
    for (const auto& sender : heavy) EXPECT_FALSE(sender->passed());
    // Dropping one heavy ticket brings the total down to 12 kLineCost, which must release every
    // remaining heavy sender and not only the drained one.
    heavy[0]->drain();
    for (const auto& sender : heavy) EXPECT_TRUE(waitUntil([&] { return sender->passed(); }));
    for (const auto& sender : heavy) sender->drain();
    light.drain();
}

TEST_F(UiBacklogTest, AStopEndsTheWaitAndTheUiThreadNeverWaits) {
    TUiBacklog::setBounds(1, 1000);
    {
        TBacklogTicket ticket(1, 0);
        TUiBacklog::waitForRoom([] { return false; });  // returns: this is the UI thread
    }
    TSender stuck(1, 0);
    runEventLoop(20ms);
    EXPECT_FALSE(stuck.passed());
    // The sender's destructor stops it; the join there would hang if the stop went unseen.
}

TEST_F(UiBacklogTest, QueuedWorkCountsUntilItRunsOrItsReceiverIsGone) {
    auto receiver = std::make_unique<QObject>();
    int ran = 0;
    std::thread([&] {
        // Each call with a 10-byte weight adds one event of 10 + kLineCost bytes, giving the 20 +
        // 2 kLineCost checked below.
        onUiThread(
            receiver.get(), [&ran] { ++ran; }, 10);
        onUiThread(
            receiver.get(), [&ran] { ++ran; }, 10);
    }).join();
    EXPECT_EQ(TUiBacklog::events(), 2);
    EXPECT_EQ(TUiBacklog::bytes(), 20 + 2 * kLineCost);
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
    // The default capacity is taken when a list is built, so restoring it right away leaves later
    // lists unaffected.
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

    EXPECT_TRUE(waitUntil([&] { return list.text() == sent.mid(qMax(0, sent.size() - cap)).join('\n'); }))
        << list.text().toStdString();
    EXPECT_EQ(TUiBacklog::events(), 0);
    EXPECT_EQ(TUiBacklog::bytes(), 0);
}

INSTANTIATE_TEST_SUITE_P(Caps, EventListTest, ::testing::Values(1, 5, 20, 10000));

}  // namespace
