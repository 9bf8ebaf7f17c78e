#include "platform/event_bus.h"

#include <algorithm>

#include "platform/errors.h"

TEventBus& TEventBus::GetDefault() {
    static TEventBus bus;
    return bus;
}

void TEventBus::RegisterSubscriber(const void* subscriber, std::vector<Subscription> subscriptions) {
    std::lock_guard lock(fLock);
    if (IsRegistered(subscriber)) throw TError("Subscriber already registered");
    fSubscribers.push_back({subscriber, std::move(subscriptions)});
}

void TEventBus::UnregisterSubscriber(const void* subscriber) {
    std::lock_guard lock(fLock);
    std::erase_if(fSubscribers, [subscriber](const Subscriber& s) { return s.owner == subscriber; });
}

bool TEventBus::IsRegistered(const void* subscriber) const {
    std::lock_guard lock(fLock);
    return std::any_of(fSubscribers.begin(), fSubscribers.end(),
                       [subscriber](const Subscriber& s) { return s.owner == subscriber; });
}

void TEventBus::Post(std::unique_ptr<TEvent> event) {
    if (!event) return;
    std::lock_guard lock(fLock);
    const TEvent& posted = *event;
    const std::type_index type = typeid(posted);
    // A handler may unregister while we deliver, so walk a snapshot.
    const std::vector<Subscriber> subscribers = fSubscribers;
    for (const Subscriber& subscriber : subscribers)
        for (const Subscription& subscription : subscriber.subscriptions)
            if (subscription.eventType == type) subscription.handler(event->clone());
}
