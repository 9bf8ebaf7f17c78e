/*
 * Subscribes to message notifications on the default event bus for the object's lifetime. It
 * appends each notification's text, direction and origin under a mutex, so the bus's thread and
 * the test thread share the list.
 */
#include "traffic_recorder.h"

#include "core/message_notification.h"
#include "platform/event_bus.h"
#include "wait_until.h"

TTrafficRecorder::TTrafficRecorder() {
    TEventBus::GetDefault().RegisterSubscriber(
        this, {TEventBus::on<TMessageNotification>([this](std::unique_ptr<TMessageNotification> event) {
            std::lock_guard lock(fLock);
            fEntries.append({event->Text(), event->RX(), event->Origin()});
        })});
}

TTrafficRecorder::~TTrafficRecorder() {
    TEventBus::GetDefault().UnregisterSubscriber(this);
}

QList<TTrafficRecorder::Entry> TTrafficRecorder::entries() const {
    std::lock_guard lock(fLock);
    return fEntries;
}

QStringList TTrafficRecorder::texts() const {
    QStringList texts;
    // mid(9) drops the nine-character "hh.nn.ss " prefix.
    for (const Entry& entry : entries()) texts << entry.text.mid(9);
    return texts;
}

bool TTrafficRecorder::waitForCount(qsizetype count, std::chrono::milliseconds deadline) const {
    // Each check copies entries() under the lock, and waitUntil runs the event loop between
    // checks.
    return waitUntil([this, count] { return entries().size() >= count; }, deadline);
}
