/*
 * Counts the work that other threads have queued for the UI thread, in events and bytes, and holds
 * producers back when it grows too large. Each thread, or each fiber, owns a share; a
 * TBacklogTicket adds its counts to the global totals and its share when it is made and takes them
 * off when it is released. waitForRoom() blocks a producer only while its own share is over its
 * part, so a thread that posts little keeps going while a flooding one waits. All counters and
 * bounds are guarded by gLock, and releases and bound changes wake the waiting threads.
 */
#include "core/ui_backlog.h"

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "core/line_cost.h"
#include "platform/fiber.h"

// What one thread or fiber has queued and not yet had released.
struct TBacklogShare {
    qint64 events = 0;
    qint64 bytes = 0;
};

namespace {

std::mutex gLock;
std::condition_variable gDrained;
qint64 gEvents = 0;
qint64 gBytes = 0;
// Shares holding work now.
qint64 gActive = 0;
qint64 gMaxEvents = TUiBacklog::kDefaultMaxEvents;
qint64 gMaxBytes = TUiBacklog::kDefaultMaxBytes;

// A stop is seen within this long even though nothing notifies the wait of it.
constexpr std::chrono::milliseconds kStopCheck{20};

// The bound counts as reached at equality: 1000 events against a bound of 1000 is full.
bool overBound() {
    return gEvents >= gMaxEvents || gBytes >= gMaxBytes;
}

bool mustWait(const TBacklogShare& aShare) {
    // A share with nothing pending never waits, so a new producer can always post its first event.
    if (aShare.events == 0) return false;
    // One share holding a kShareDivisor-th of either bound waits even while the total is under it.
    if (aShare.events * TUiBacklog::kShareDivisor >= gMaxEvents ||
        aShare.bytes * TUiBacklog::kShareDivisor >= gMaxBytes)
        return true;
    // A full backlog holds back the shares that hold at least their part of what is over.
    return (gEvents >= gMaxEvents && aShare.events * gActive >= gEvents) ||
           (gBytes >= gMaxBytes && aShare.bytes * gActive >= gBytes);
}

bool onUiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    // Without an application object no thread counts as the UI thread.
    return app && QThread::currentThread() == app->thread();
}

}  // namespace

void TUiBacklog::setBounds(qint64 aMaxEvents, qint64 aMaxBytes) {
    {
        std::lock_guard lock(gLock);
        // Bounds are kept at 1 or more, so a zero or negative setting cannot leave the limits at
        // zero or below.
        gMaxEvents = qMax<qint64>(1, aMaxEvents);
        gMaxBytes = qMax<qint64>(1, aMaxBytes);
    }
    // Waiters check again against the new bounds right away.
    gDrained.notify_all();
}

std::shared_ptr<TBacklogShare> TUiBacklog::currentShare() {
    // A connection's fiber has its own share, as a thread has.
    if (TFiber* fiber = TFiber::current()) {
        std::shared_ptr<void>& local = fiber->local();
        // The share is made on the fiber's first call and kept in its local slot for later calls.
        if (!local) local = std::make_shared<TBacklogShare>();
        return std::static_pointer_cast<TBacklogShare>(local);
    }
    // One share per thread, made on that thread's first call.
    thread_local const auto share = std::make_shared<TBacklogShare>();
    return share;
}

void TUiBacklog::add(TBacklogShare& aShare, qint64 aEvents, qint64 aBytes) {
    std::lock_guard lock(gLock);
    // gActive counts shares with pending events; it grows only when a share goes from zero to
    // some.
    if (aShare.events == 0 && aEvents > 0) ++gActive;
    aShare.events += aEvents;
    aShare.bytes += aBytes;
    gEvents += aEvents;
    gBytes += aBytes;
}

void TUiBacklog::done(TBacklogShare& aShare, qint64 aEvents, qint64 aBytes) {
    {
        std::lock_guard lock(gLock);
        aShare.events -= aEvents;
        aShare.bytes -= aBytes;
        // It shrinks only when this release empties the share, matching the rise in add().
        if (aShare.events == 0 && aEvents > 0) --gActive;
        gEvents -= aEvents;
        gBytes -= aBytes;
    }
    gDrained.notify_all();
}

qint64 TUiBacklog::events() {
    std::lock_guard lock(gLock);
    return gEvents;
}

qint64 TUiBacklog::bytes() {
    std::lock_guard lock(gLock);
    return gBytes;
}

bool TUiBacklog::full() {
    std::lock_guard lock(gLock);
    return overBound();
}

void TUiBacklog::waitForRoom(const std::function<bool()>& aStopped) {
    // The UI thread drains the backlog, so making it wait for room would block forever.
    if (onUiThread()) return;
    const std::shared_ptr<TBacklogShare> share = currentShare();
    std::unique_lock lock(gLock);
    if (TFiber::current()) {
        // The fiber is suspended between looks, and its loop serves the others.
        while (mustWait(*share) && !aStopped()) {
            lock.unlock();
            TFiber::sleep(static_cast<int>(kStopCheck.count()));
            lock.lock();
        }
        return;
    }
    while (mustWait(*share) && !aStopped()) gDrained.wait_for(lock, kStopCheck);
}

TBacklogTicket::TBacklogTicket(qint64 aEvents, qint64 aBytes)
    : fShare(TUiBacklog::currentShare()), fEvents(aEvents), fBytes(aBytes + aEvents * kLineCost) {
    TUiBacklog::add(*fShare, fEvents, fBytes);
}

TBacklogTicket::~TBacklogTicket() {
    release();
}

TBacklogTicket& TBacklogTicket::operator=(TBacklogTicket&& aOther) noexcept {
    if (this != &aOther) {
        // Its own counts are released before it takes the other's; the moved-from ticket is left
        // without a share, so releasing it later changes nothing.
        release();
        fShare = std::move(aOther.fShare);
        fEvents = aOther.fEvents;
        fBytes = aOther.fBytes;
    }
    return *this;
}

void TBacklogTicket::release() {
    if (fShare) TUiBacklog::done(*fShare, fEvents, fBytes);
    // Clearing the share makes a second release, as from the destructor after a move, change
    // nothing.
    fShare.reset();
}
