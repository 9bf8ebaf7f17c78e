#pragma once

#include <pthread.h>

#include <functional>

// A plain thread with a small stack and no event loop, for the many connection
// threads of the TCP servers. Joined by join() or the destructor.
class TNativeThread {
public:
    // Throws TSocketError when the system has no thread to spare.
    explicit TNativeThread(std::function<void()> body);
    ~TNativeThread();
    TNativeThread(const TNativeThread&) = delete;
    TNativeThread& operator=(const TNativeThread&) = delete;

    void join();

private:
    static void* run(void* body);

    std::function<void()> fBody;
    pthread_t fHandle{};
    bool fJoinable = false;
};
