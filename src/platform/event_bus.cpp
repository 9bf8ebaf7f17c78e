/*
 * Keeps a list of subscribers, each with handlers for exact event types, and delivers each posted
 * event to every handler of its dynamic type. Registering and unregistering build a changed copy
 * under the lock and swap it in whole, so Post iterates a snapshot that stays valid while handlers
 * change subscriptions.
 */
#include "platform/event_bus.h"

#include <algorithm>

#include "platform/errors.h"

TEventBus& TEventBus::GetDefault() {
    static TEventBus bus;
    return bus;
}

void TEventBus::RegisterSubscriber(const void* subscriber, std::vector<Subscription> subscriptions) {
    std::lock_guard lock(fLock);
    // IsRegistered takes the same recursive lock again, which this thread already holds.
    if (IsRegistered(subscriber)) throw TError("Subscriber already registered");
    auto changed = std::make_shared<std::vector<Subscriber>>(*fSubscribers);
    changed->push_back({subscriber, std::move(subscriptions)});
    fSubscribers = std::move(changed);
}

void TEventBus::UnregisterSubscriber(const void* subscriber) {
    std::lock_guard lock(fLock);
    auto changed = std::make_shared<std::vector<Subscriber>>(*fSubscribers);
    std::erase_if(*changed, [subscriber](const Subscriber& s) { return s.owner == subscriber; });
    fSubscribers = std::move(changed);
}

bool TEventBus::IsRegistered(const void* subscriber) const {
    std::lock_guard lock(fLock);
    return std::any_of(fSubscribers->begin(), fSubscribers->end(),
                       [subscriber](const Subscriber& s) { return s.owner == subscriber; });
}

void TEventBus::Post(std::unique_ptr<TEvent> event) {
    if (!event) return;
    std::lock_guard lock(fLock);
    const TEvent& posted = *event;
    const std::type_index type = typeid(posted);
    const std::shared_ptr<const std::vector<Subscriber>> subscribers = fSubscribers;
    const auto wants = [&type](const Subscription& subscription) { return subscription.eventType == type; };
    // The matching handlers are counted first so that the last one can take the original event.
    // With three matches, left goes to 2 and 1 for clones and to 0 for the original. With no
    // match, the event is freed when Post returns.
    std::size_t left = 0;
    for (const Subscriber& subscriber : *subscribers)
        left += std::count_if(subscriber.subscriptions.begin(), subscriber.subscriptions.end(), wants);
    // Every handler but the last gets a copy; the last gets the event itself.
    for (const Subscriber& subscriber : *subscribers)
        for (const Subscription& subscription : subscriber.subscriptions)
            if (wants(subscription)) subscription.handler(--left > 0 ? event->clone() : std::move(event));
}
