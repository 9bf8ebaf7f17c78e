#pragma once

#include <poll.h>

#include <functional>
#include <memory>

namespace asio {
class io_context;
}

// Straight-line code that blocks, run on a stack of its own on one of the I/O
// loops (TIoPool): where it would wait for a socket or a pause, it is suspended
// and the loop runs others meanwhile. So thousands of connections need no thread
// each, and their handlers keep reading and writing as blocking code does.
//
// The waits here are for code running on a fiber; TNativeSocket's waits come here
// by themselves when they are called on one.
class TFiber : public std::enable_shared_from_this<TFiber> {
public:
    using TBody = std::function<void()>;

    // Runs body on a fiber of the next loop of the pool; finished runs on that loop
    // once the body has returned (or thrown, which is swallowed) and its stack is
    // left. Throws TSocketError when no stack can be had.
    static std::shared_ptr<TFiber> start(TBody body, TBody finished = {});
    // The same on the given loop.
    static std::shared_ptr<TFiber> startOn(asio::io_context& loop, TBody body, TBody finished = {});
    ~TFiber();
    TFiber(const TFiber&) = delete;
    TFiber& operator=(const TFiber&) = delete;

    // The fiber the calling code runs on; null off a fiber.
    static TFiber* current();

    // Like poll(2) for the running fiber: suspends it until a descriptor is ready,
    // ms pass (ms < 0: no limit) or wake() is called. Returns how many are ready and
    // sets their revents.
    static int poll(pollfd* fds, nfds_t count, int ms);
    // Suspends the running fiber for ms, or until wake() is called.
    static void sleep(int ms);
    // Off a fiber, or on one that has run for less than its slice since it last waited,
    // does nothing; otherwise lets the loop's other fibers run first. For code that may
    // find work ready again and again without ever waiting.
    static void yieldIfLong();
    static constexpr int kSliceMicroseconds = 2000;
    // Must be called before a descriptor a fiber has waited on is closed, on that
    // fiber: the loop forgets it, so a new socket given the same number is not mixed up
    // with it. TNativeSocket::close does so.
    static void forget(int descriptor);

    // From any thread: ends the fiber's current wait at once, or its next one if it is
    // running now. The waiting code sees no descriptor ready and checks why itself.
    void wake();

    // Data kept for the fiber's code as long as the fiber lives, as thread-local data
    // is for a thread.
    std::shared_ptr<void>& local() { return fLocal; }

private:
    struct TState;
    TFiber(asio::io_context& loop, TBody body, TBody finished);

    static void entry(unsigned high, unsigned low);
    void run();
    void resume();
    // Resumes the fiber from the loop, once, if it is still in that wait then.
    void queueResume(unsigned generation);
    void suspend();
    void finish();
    int wait(pollfd* fds, nfds_t count, int ms);

    std::unique_ptr<TState> fState;
    std::shared_ptr<void> fLocal;
};
