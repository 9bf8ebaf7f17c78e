#include "platform/io_pool.h"

#include <pthread.h>

#include <algorithm>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <atomic>
#include <latch>

struct TIoPool::TLoop {
    // One thread runs it, so it takes no locks of its own.
    asio::io_context context{1};
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(context);
    // Makes the loop open its epoll and timer descriptors now: later, the open-files
    // limit may leave none for them.
    asio::steady_timer opener{context};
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
}

asio::io_context& TIoPool::next() {
    static std::atomic<unsigned> turn{0};
    return fLoops[turn++ % fLoops.size()]->context;
}
