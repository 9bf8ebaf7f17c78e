#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <typeindex>
#include <vector>

// Base of everything posted on the bus. Each subscriber receives its own copy.
class TEvent {
public:
    virtual ~TEvent() = default;
    virtual std::unique_ptr<TEvent> clone() const = 0;
};

// Process-wide publish/subscribe bus. Handlers run on the posting thread, before
// Post returns; posts from different threads are delivered one at a time.
class TEventBus {
public:
    using Handler = std::function<void(std::unique_ptr<TEvent>)>;

    struct Subscription {
        std::type_index eventType;
        Handler handler;
    };

    // A handler for one event class; it receives its own copy of each posted event.
    template <class E>
    static Subscription on(std::function<void(std::unique_ptr<E>)> handler) {
        return {typeid(E), [handler = std::move(handler)](std::unique_ptr<TEvent> event) {
                    handler(std::unique_ptr<E>(static_cast<E*>(event.release())));
                }};
    }

    static TEventBus& GetDefault();

    // Throws TError when the subscriber is registered already.
    void RegisterSubscriber(const void* subscriber, std::vector<Subscription> subscriptions);
    void UnregisterSubscriber(const void* subscriber);
    bool IsRegistered(const void* subscriber) const;

    // The bus owns the event; it is released after delivery.
    void Post(std::unique_ptr<TEvent> event);

private:
    struct Subscriber {
        const void* owner;
        std::vector<Subscription> subscriptions;
    };

    // Recursive, so a handler may post in turn without deadlocking its own thread.
    mutable std::recursive_mutex fLock;
    // Replaced whole on every change, never changed in place: a post walks the list it
    // took even when a handler unregisters, without copying it on every post.
    std::shared_ptr<const std::vector<Subscriber>> fSubscribers = std::make_shared<std::vector<Subscriber>>();
};
