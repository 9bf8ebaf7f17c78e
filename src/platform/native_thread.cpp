/*
 * Starts a pthread with a fixed stack size, four times eight larger under AddressSanitizer or
 * ThreadSanitizer, that runs the given callable. The thread is joined at most once, by join or by
 * the destructor.
 */
#include "platform/native_thread.h"

#include <cstddef>
#include <cstring>

#include "platform/errors.h"

namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TESSALY_SANITIZED
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TESSALY_SANITIZED
#endif

// Enough for the handlers' parsing and Qt's string work, small enough for
// thousands of threads; sanitizers need more.
#ifdef TESSALY_SANITIZED
constexpr std::size_t kStackSize = 4 * 1024 * 1024;
#else
constexpr std::size_t kStackSize = 512 * 1024;
#endif

}  // namespace

TNativeThread::TNativeThread(std::function<void()> body) : fBody(std::move(body)) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kStackSize);
    // run gets a pointer to fBody inside this object, so the object must stay in place until the
    // thread ends; copying is deleted and the destructor joins.
    const int error = pthread_create(&fHandle, &attributes, &TNativeThread::run, &fBody);
    pthread_attr_destroy(&attributes);
    if (error != 0)
        throw TSocketError(QStringLiteral("Cannot start a connection thread: %1").arg(std::strerror(error)));
    // Set only after pthread_create succeeds, so a failed start leaves nothing to join.
    fJoinable = true;
}

TNativeThread::~TNativeThread() {
    join();
}

void TNativeThread::join() {
    if (!fJoinable) return;
    pthread_join(fHandle, nullptr);
    // Cleared so that a later join, or the destructor, does not join the same handle again.
    fJoinable = false;
}

void* TNativeThread::run(void* body) {
    (*static_cast<std::function<void()>*>(body))();
    return nullptr;
}
