/*
 * Tests TEventBus, which hands each posted event to every subscriber with a handler for its type,
 * giving each subscriber its own copy made through clone. Subscribers are keyed by an address that
 * may be registered only once, and unregistering stops delivery. Delivery runs on the posting
 * thread, one post at a time, yet a handler may post again from inside a delivery.
 */
#include "platform/event_bus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/errors.h"

namespace {

struct TPing : TEvent {
    explicit TPing(int v) : value(v) {}
    // Each event type overrides clone with its own type so the copies keep their dynamic type.
    std::unique_ptr<TEvent> clone() const override { return std::make_unique<TPing>(*this); }
    int value;
};

struct TOther : TEvent {
    std::unique_ptr<TEvent> clone() const override { return std::make_unique<TOther>(*this); }
};

}  // namespace

TEST(EventBus, EachSubscriberGetsItsOwnCopyOfMatchingEventsOnly) {
    TEventBus bus;
    int a = 0, b = 0;
    const TPing* seenByA = nullptr;
    const TPing* seenByB = nullptr;
    std::unique_ptr<TPing> keptByA, keptByB;
    bus.RegisterSubscriber(&a, {TEventBus::on<TPing>([&](std::unique_ptr<TPing> e) {
        a += e->value;
        seenByA = e.get();
        // Keeping both copies alive stops one allocation from reusing the other's freed address,
        // so the inequality below really shows two copies.
        keptByA = std::move(e);
    })});
    bus.RegisterSubscriber(&b, {TEventBus::on<TPing>([&](std::unique_ptr<TPing> e) {
        b += e->value;
        seenByB = e.get();
        keptByB = std::move(e);
    })});
    bus.Post(std::make_unique<TPing>(7));
    // TOther matches no handler, so both counts stay at 7.
    bus.Post(std::make_unique<TOther>());
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 7);
    EXPECT_NE(seenByA, seenByB);
}

TEST(EventBus, SecondRegistrationIsRefusedAndUnregisterStopsDelivery) {
    TEventBus bus;
    int calls = 0;
    auto handler = TEventBus::on<TPing>([&](std::unique_ptr<TPing>) { ++calls; });
    bus.RegisterSubscriber(&calls, {handler});
    // A second registration of the same address throws TError, and the first registration keeps
    // working.
    EXPECT_THROW(bus.RegisterSubscriber(&calls, {handler}), TError);
    bus.Post(std::make_unique<TPing>(1));
    EXPECT_EQ(calls, 1);
    bus.UnregisterSubscriber(&calls);
    EXPECT_FALSE(bus.IsRegistered(&calls));
    bus.Post(std::make_unique<TPing>(1));
    EXPECT_EQ(calls, 1);
}

TEST(EventBus, DeliversOnThePostingThreadOnePostAtATime) {
    TEventBus bus;
    std::atomic<int> inside{0}, maxInside{0}, total{0};
    std::thread::id deliveredOn;
    bus.RegisterSubscriber(&total, {TEventBus::on<TPing>([&](std::unique_ptr<TPing> e) {
        // inside counts handlers running at the same moment; a maxInside above 1 would mean two
        // posts overlapped.
        maxInside = std::max(maxInside.load(), ++inside);
        if (e->value < 0) deliveredOn = std::this_thread::get_id();
        // Yielding widens the window in which another thread's post would overlap if the bus did
        // not serialise delivery.
        std::this_thread::yield();
        total += 1;
        --inside;
    })});
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([&] {
            for (int i = 0; i < 200; ++i) bus.Post(std::make_unique<TPing>(i));
        });
    for (auto& poster : posters) poster.join();
    // The marker post, with value -1, records the thread its handler ran on, for comparison with
    // the posting thread.
    std::thread marker([&] { bus.Post(std::make_unique<TPing>(-1)); });
    const std::thread::id markerId = marker.get_id();
    marker.join();
    // Four threads of 200 posts each, plus the marker, make 801.
    EXPECT_EQ(total, 801);
    EXPECT_EQ(maxInside, 1);
    EXPECT_EQ(deliveredOn, markerId);
}

TEST(EventBus, HandlerMayPostAgainWithoutDeadlock) {
    TEventBus bus;
    int depth = 0;
    bus.RegisterSubscriber(&depth, {TEventBus::on<TPing>([&](std::unique_ptr<TPing> e) {
        ++depth;
        // Posts of 3, 2, 1 and 0 give four calls. The inner post comes from inside a delivery on
        // the same thread and must not block on the one-post-at-a-time rule.
        if (e->value > 0) bus.Post(std::make_unique<TPing>(e->value - 1));
    })});
    bus.Post(std::make_unique<TPing>(3));
    EXPECT_EQ(depth, 4);
}
