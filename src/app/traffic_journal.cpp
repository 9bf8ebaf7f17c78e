/*
 * Keeps a bounded, sequence-numbered history of traffic notifications, fed from the default event
 * bus once subscribe has been called. Each add numbers the event, trims the oldest events by count
 * and by bytes, hands the event to the sink while still locked, and then emits added. A reader can
 * then page through the events that come after a given sequence with since.
 */
#include "app/traffic_journal.h"

#include "core/message_notification.h"
#include "core/string_utils.h"
#include "platform/clock.h"
#include "platform/event_bus.h"

TTrafficJournal::TTrafficJournal(QObject* parent) : QObject(parent) {}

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
    TTrafficEvent event{0,
                        notification.Time(),
                        origin.panel,
                        notification.RX(),
                        origin.peerAddress,
                        origin.peerPort,
                        origin.bytes,
                        TStringUtils::printable(notification.Text()),
                        origin.fault};
    {
        std::lock_guard lock(fLock);
        event.sequence = ++fLast;
        fEvents.push_back(event);
        fKeptBytes += event.bytes.size();
        // The byte trim stops at one event, so a single message larger than kKeptBytes is still
        // kept.
        while (qsizetype(fEvents.size()) > kKept || (fKeptBytes > kKeptBytes && fEvents.size() > 1)) {
            fKeptBytes -= fEvents.front().bytes.size();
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
    // Kept sequences are consecutive, so an offset from the first one finds the position. Example:
    // with 5..9 kept, since(6) skips 6-5+1 = 2 and starts at 7. An older sequence clamps skip to
    // 0, and one at or past the last yields nothing.
    const auto skip = std::max<qint64>(0, sequence - first + 1);
    for (auto it = fEvents.begin() + std::min<qint64>(skip, fEvents.size());
         it != fEvents.end() && events.size() < limit; ++it)
        events << *it;
    return events;
}
