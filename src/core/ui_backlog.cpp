#include "core/ui_backlog.h"

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

std::mutex gLock;
std::condition_variable gDrained;
qint64 gEvents = 0;
qint64 gBytes = 0;
qint64 gMaxEvents = TUiBacklog::kDefaultMaxEvents;
qint64 gMaxBytes = TUiBacklog::kDefaultMaxBytes;

// A stop is seen within this long even though nothing notifies the wait of it.
constexpr std::chrono::milliseconds kStopCheck{20};

bool overBound() {
    return gEvents >= gMaxEvents || gBytes >= gMaxBytes;
}

bool onUiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}  // namespace

void TUiBacklog::setBounds(qint64 aMaxEvents, qint64 aMaxBytes) {
    {
        std::lock_guard lock(gLock);
        gMaxEvents = qMax<qint64>(1, aMaxEvents);
        gMaxBytes = qMax<qint64>(1, aMaxBytes);
    }
    gDrained.notify_all();
}

void TUiBacklog::add(qint64 aEvents, qint64 aBytes) {
    std::lock_guard lock(gLock);
    gEvents += aEvents;
    gBytes += aBytes;
}

void TUiBacklog::done(qint64 aEvents, qint64 aBytes) {
    bool drained;
    {
        std::lock_guard lock(gLock);
        gEvents -= aEvents;
        gBytes -= aBytes;
        drained = !overBound();
    }
    if (drained) gDrained.notify_all();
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
    if (onUiThread()) return;
    std::unique_lock lock(gLock);
    while (overBound() && !aStopped()) gDrained.wait_for(lock, kStopCheck);
}
