/*
 * Numbers each traffic notification, keeps the latest ones in a deque bounded by count and by
 * bytes, and serves them by sequence. add() may run on any thread. Numbering, trimming and the
 * sink call all happen under fLock, and since() copies events out under the same lock.
 */
#include "lab/traffic_journal.h"

#include "core/message_notification.h"
#include "platform/clock.h"
#include "platform/event_bus.h"
#include "window/traffic_model.h"

std::atomic<qint64> TTrafficJournal::sMaxBytes{kKeptBytes};

TTrafficJournal::TTrafficJournal(QObject* parent) : QObject(parent) {}

void TTrafficJournal::setMaxBytes(qint64 aBytes) {
    sMaxBytes = std::max<qint64>(1, aBytes);
}

TTrafficJournal::~TTrafficJournal() {
    if (fSubscribed) TEventBus::GetDefault().UnregisterSubscriber(this);
}

void TTrafficJournal::subscribe() {
    TEventBus::GetDefault().RegisterSubscriber(
        this, {TEventBus::on<TMessageNotification>(
                  [this](std::unique_ptr<TMessageNotification> event) { add(*event); })});
    fSubscribed = true;
}

void TTrafficJournal::add(const TMessageNotification& notification) {
    const TTrafficOrigin& origin = notification.Origin();
    TTrafficEvent event{0, notification.Time(), origin.panel, notification.RX(), origin.peerAddress,
                        origin.peerPort, origin.bytes,
                        // Kept as the pane shows it; the bytes stay whole for the capture.
                        TTrafficModel::shownMessage(notification.Text()), origin.fault, !origin.onWire,
                        origin.instrument};
    {
        std::lock_guard lock(fLock);
        event.sequence = ++fLast;
        fEvents.push_back(event);
        fKeptBytes += event.weight();
        // The newest event is never dropped for the byte bound, so a single event larger than the
        // bound is still kept.
        while (qsizetype(fEvents.size()) > kKept || (fKeptBytes > sMaxBytes && fEvents.size() > 1)) {
            fKeptBytes -= fEvents.front().weight();
            fEvents.pop_front();
        }
        // Under the lock, so the sink sees the events in sequence order.
        if (fSink) fSink(event);
    }
    emit added();
}

QList<TTrafficEvent> TTrafficJournal::since(qint64 sequence, qsizetype limit) const {
    std::lock_guard lock(fLock);
    QList<TTrafficEvent> events;
    const qint64 first = fEvents.empty() ? 0 : fEvents.front().sequence;
    // Sequences in the deque are consecutive, so the offset is computed rather than searched. With
    // the first kept event at 5 and sequence 7, skip is 3 and copying starts at event 8. A
    // sequence before the first kept event gives skip 0.
    const auto skip = std::max<qint64>(0, sequence - first + 1);
    for (auto it = fEvents.begin() + std::min<qint64>(skip, fEvents.size());
         it != fEvents.end() && events.size() < limit; ++it)
        events << *it;
    return events;
}
