#include "platform/io_pool.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <atomic>
#include <latch>

#include "platform/fiber.h"

struct TIoPool::TLoop {
    // One thread runs it, so it takes no locks of its own.
    asio::io_context context{1};
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(context);
    std::thread thread;
};

TIoPool& TIoPool::instance() {
    // Never destroyed: the loops run until the process ends, as connection threads did.
    static TIoPool* pool = new TIoPool;
    return *pool;
}

TIoPool::TIoPool() {
    const int count = std::max(2u, std::thread::hardware_concurrency());
    // Every loop is running before the pool is used: a thread that starts later might find
    // no descriptor left for what its start needs.
    std::latch running(count);
    for (int i = 0; i < count; ++i) {
        auto loop = std::make_unique<TLoop>();
        loop->thread = std::thread([context = &loop->context, &running] {
            pthread_setname_np(pthread_self(), "tessaly-io");
            running.count_down();
            context->run();
        });
        loop->thread.detach();
        fLoops.push_back(std::move(loop));
    }
    running.wait();
    warmUp();
}

void TIoPool::warmUp() {
    // A wait on a descriptor and a timer on every loop, so each opens its epoll and timer
    // descriptors and sets up what a wait needs now: later, the open-files limit may leave
    // nothing for them.
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    std::latch warmed(size());
    for (const auto& loop : fLoops)
        TFiber::startOn(
            loop->context,
            [reader = pipe[0]] {
                pollfd wait = {reader, POLLIN, 0};
                TFiber::poll(&wait, 1, 0);
                TFiber::forget(reader);
            },
            [&warmed] { warmed.count_down(); });
    warmed.wait();
    ::close(pipe[0]);
    ::close(pipe[1]);
}

asio::io_context& TIoPool::next() {
    static std::atomic<unsigned> turn{0};
    return fLoops[turn++ % fLoops.size()]->context;
}
