#pragma once

#include <QMetaObject>
#include <QObject>
#include <type_traits>
#include <utility>

#include "platform/sanitizers.h"

#ifdef TESSALY_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace TPost {

// A call handed to another thread through Qt's event queue. Qt orders the hand-over with locks
// ThreadSanitizer cannot see, so the call states the order itself, keyed by its own place in
// Qt's slot object: what made it comes before it runs, and its run before it is dropped,
// whichever thread drops it.
template <class Work>
class TCall {
public:
    explicit TCall(Work&& aWork) : fWork(std::move(aWork)) {}
    TCall(TCall&& aOther) noexcept(std::is_nothrow_move_constructible_v<Work>)
        : fWork(std::move(aOther.fWork)) {
        handOver();
    }
    TCall(const TCall&) = delete;
    TCall& operator=(const TCall&) = delete;
    TCall& operator=(TCall&&) = delete;
    ~TCall() { takeOver(); }

    void operator()() {
        takeOver();
        fWork();
        handOver();
    }

private:
    void handOver() {
#ifdef TESSALY_TSAN
        __tsan_release(this);
#endif
    }
    void takeOver() {
#ifdef TESSALY_TSAN
        __tsan_acquire(this);
#endif
    }

    Work fWork;
};

// Runs work on receiver's thread without waiting for it; calls from one thread run in the order
// they were posted, and none runs once receiver is gone.
template <class Work>
void to(QObject* receiver, Work&& work) {
    QMetaObject::invokeMethod(receiver,
                              TCall<std::decay_t<Work>>(std::decay_t<Work>(std::forward<Work>(work))),
                              Qt::QueuedConnection);
}

}  // namespace TPost
