#include "platform/fiber.h"

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <asio/io_context.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/errors.h"
#include "platform/io_pool.h"
#include "platform/sanitizers.h"

#ifdef TESSALY_ASAN
#include <dlfcn.h>
#include <sanitizer/common_interface_defs.h>
#endif
#ifdef TESSALY_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace {

// Enough for the handlers' parsing and Qt's string work. Only the pages a fiber
// touches are ever taken; sanitizers need more.
#if defined(TESSALY_ASAN) || defined(TESSALY_TSAN)
constexpr std::size_t kStackSize = 4 * 1024 * 1024;
#else
constexpr std::size_t kStackSize = 512 * 1024;
#endif

thread_local TFiber* tCurrent = nullptr;

#ifdef TESSALY_ASAN
// AddressSanitizer's own swapcontext warns on stderr at its first use; the switches are told to
// it through the fiber annotations instead, so the system's is called directly.
using TSwapContext = int (*)(ucontext_t*, const ucontext_t*);
TSwapContext systemSwapContext() {
    static const auto swap = reinterpret_cast<TSwapContext>(::dlsym(RTLD_NEXT, "swapcontext"));
    return swap ? swap : &::swapcontext;
}
#define TESSALY_SWAPCONTEXT systemSwapContext()
#else
#define TESSALY_SWAPCONTEXT ::swapcontext
#endif

}  // namespace

struct TFiber::TState {
    TState(asio::io_context& aLoop, TBody aBody, TBody aFinished)
        : loop(aLoop), body(std::move(aBody)), finished(std::move(aFinished)) {}

    asio::io_context& loop;
    TBody body;
    TBody finished;
    // Held while the fiber has not finished, so the loop's handlers always find it.
    std::shared_ptr<TFiber> self;

    ucontext_t context{};
    ucontext_t caller{};
    void* mapping = nullptr;
    std::size_t mappingSize = 0;
    bool done = false;
    std::chrono::steady_clock::time_point resumedAt;

    // The current wait; the loop's completions of an older one are ignored.
    unsigned generation = 0;
    bool waiting = false;
    bool resumeQueued = false;
    bool wakePending = false;
    pollfd* fds = nullptr;
    int ready = 0;
    std::unique_ptr<asio::steady_timer> timer;
    // Registered with the loop at the first wait on them, until forgotten.
    std::vector<std::pair<int, std::unique_ptr<asio::posix::stream_descriptor>>> descriptors;

#ifdef TESSALY_ASAN
    void* fakeStack = nullptr;
    const void* callerBottom = nullptr;
    std::size_t callerSize = 0;
#endif
#ifdef TESSALY_TSAN
    void* tsanFiber = nullptr;
    void* tsanCaller = nullptr;
#endif

    // Null when the descriptor cannot be waited on through the loop.
    asio::posix::stream_descriptor* descriptorFor(int descriptor) {
        for (auto& [number, registered] : descriptors)
            if (number == descriptor) return registered.get();
        try {
            auto registered = std::make_unique<asio::posix::stream_descriptor>(loop, descriptor);
            descriptors.emplace_back(descriptor, std::move(registered));
            return descriptors.back().second.get();
        } catch (const std::exception&) {
            return nullptr;
        }
    }

    static void release(asio::posix::stream_descriptor& registered) {
        asio::error_code ignored;
        registered.cancel(ignored);
        registered.release();
    }

    void releaseDescriptors() {
        for (auto& entry : descriptors) release(*entry.second);
        descriptors.clear();
    }
};

std::shared_ptr<TFiber> TFiber::start(TBody body, TBody finished) {
    return startOn(TIoPool::instance().next(), std::move(body), std::move(finished));
}

std::shared_ptr<TFiber> TFiber::startOn(asio::io_context& loop, TBody body, TBody finished) {
    std::shared_ptr<TFiber> fiber(new TFiber(loop, std::move(body), std::move(finished)));
    fiber->fState->self = fiber;
    asio::post(fiber->fState->loop, [fiber] { fiber->resume(); });
    return fiber;
}

TFiber::TFiber(asio::io_context& loop, TBody body, TBody finished)
    : fState(std::make_unique<TState>(loop, std::move(body), std::move(finished))) {
    TState& state = *fState;
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    state.mappingSize = kStackSize + page;
    state.mapping = ::mmap(nullptr, state.mappingSize, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (state.mapping == MAP_FAILED) {
        state.mapping = nullptr;
        throw TSocketError(QStringLiteral("No memory for another connection"));
    }
    // The lowest page is a guard: running past the stack faults instead of writing over memory.
    ::mprotect(state.mapping, page, PROT_NONE);
    ::getcontext(&state.context);
    state.context.uc_stack.ss_sp = static_cast<char*>(state.mapping) + page;
    state.context.uc_stack.ss_size = kStackSize;
    state.context.uc_link = nullptr;
    const auto address = reinterpret_cast<std::uintptr_t>(this);
    ::makecontext(&state.context, reinterpret_cast<void (*)()>(&TFiber::entry), 2,
                  static_cast<unsigned>(address >> 32), static_cast<unsigned>(address & 0xFFFFFFFFu));
#ifdef TESSALY_TSAN
    state.tsanFiber = __tsan_create_fiber(0);
#endif
}

TFiber::~TFiber() {
#ifdef TESSALY_TSAN
    if (fState->tsanFiber) __tsan_destroy_fiber(fState->tsanFiber);
#endif
    if (fState->mapping) ::munmap(fState->mapping, fState->mappingSize);
}

TFiber* TFiber::current() {
    return tCurrent;
}

void TFiber::entry(unsigned high, unsigned low) {
    auto* fiber = reinterpret_cast<TFiber*>((static_cast<std::uintptr_t>(high) << 32) | low);
#ifdef TESSALY_ASAN
    __sanitizer_finish_switch_fiber(nullptr, &fiber->fState->callerBottom, &fiber->fState->callerSize);
#endif
    fiber->run();
}

void TFiber::run() {
    TState& state = *fState;
    try {
        state.body();
    } catch (...) {
        // Whoever runs on a fiber reports its own failures; nothing may unwind past it.
    }
    // What the body holds is let go here, on its own stack and loop.
    state.body = nullptr;
    state.releaseDescriptors();
    state.timer.reset();
    state.done = true;
#ifdef TESSALY_ASAN
    __sanitizer_start_switch_fiber(nullptr, state.callerBottom, state.callerSize);
#endif
#ifdef TESSALY_TSAN
    __tsan_switch_to_fiber(state.tsanCaller, 0);
#endif
    TESSALY_SWAPCONTEXT(&state.context, &state.caller);
}

void TFiber::resume() {
    TState& state = *fState;
    if (state.done) return;
    state.resumeQueued = false;
    TFiber* const outer = tCurrent;
    tCurrent = this;
    state.resumedAt = std::chrono::steady_clock::now();
#ifdef TESSALY_ASAN
    void* fakeStack = nullptr;
    __sanitizer_start_switch_fiber(&fakeStack, static_cast<char*>(state.context.uc_stack.ss_sp),
                                   state.context.uc_stack.ss_size);
#endif
#ifdef TESSALY_TSAN
    state.tsanCaller = __tsan_get_current_fiber();
    __tsan_switch_to_fiber(state.tsanFiber, 0);
#endif
    TESSALY_SWAPCONTEXT(&state.caller, &state.context);
#ifdef TESSALY_ASAN
    __sanitizer_finish_switch_fiber(fakeStack, nullptr, nullptr);
#endif
    tCurrent = outer;
    if (state.done) finish();
}

void TFiber::finish() {
    TState& state = *fState;
    // Keeps this alive to the end of the call, whoever else lets go of it.
    const std::shared_ptr<TFiber> keep = std::move(state.self);
    if (state.finished) {
        try {
            state.finished();
        } catch (...) {
        }
        state.finished = nullptr;
    }
}

void TFiber::suspend() {
    TState& state = *fState;
#ifdef TESSALY_ASAN
    __sanitizer_start_switch_fiber(&state.fakeStack, state.callerBottom, state.callerSize);
#endif
#ifdef TESSALY_TSAN
    __tsan_switch_to_fiber(state.tsanCaller, 0);
#endif
    TESSALY_SWAPCONTEXT(&state.context, &state.caller);
#ifdef TESSALY_ASAN
    __sanitizer_finish_switch_fiber(state.fakeStack, &state.callerBottom, &state.callerSize);
#endif
}

void TFiber::queueResume(unsigned generation) {
    TState& state = *fState;
    if (state.resumeQueued) return;
    state.resumeQueued = true;
    asio::post(state.loop, [self = shared_from_this(), generation] {
        if (self->fState->waiting && self->fState->generation == generation) self->resume();
    });
}

void TFiber::wake() {
    asio::post(fState->loop, [self = shared_from_this()] {
        TState& state = *self->fState;
        if (state.done) return;
        if (state.waiting)
            self->queueResume(state.generation);
        else
            state.wakePending = true;
    });
}

int TFiber::wait(pollfd* fds, nfds_t count, int ms) {
    TState& state = *fState;
    for (nfds_t i = 0; i < count; ++i) fds[i].revents = 0;
    if (state.wakePending) {
        state.wakePending = false;
        return 0;
    }
    const unsigned generation = ++state.generation;
    state.fds = fds;
    state.ready = 0;
    // Every completion of one loop turn is taken in before the fiber goes on (the resume
    // is queued behind them), so two descriptors ready together are both reported.
    const std::shared_ptr<TFiber> self = shared_from_this();
    for (nfds_t i = 0; i < count; ++i) {
        asio::posix::stream_descriptor* descriptor = state.descriptorFor(fds[i].fd);
        const bool writing = (fds[i].events & POLLOUT) != 0;
        if (!descriptor) {
            // Not a descriptor the loop can watch: taken as ready, as poll would for a file.
            fds[i].revents = fds[i].events;
            ++state.ready;
            continue;
        }
        descriptor->async_wait(
            writing ? asio::posix::descriptor_base::wait_write : asio::posix::descriptor_base::wait_read,
            [self, generation, i](const asio::error_code& error) {
                TState& s = *self->fState;
                if (error || !s.waiting || s.generation != generation) return;
                if (s.fds[i].revents == 0) ++s.ready;
                s.fds[i].revents = s.fds[i].events;
                self->queueResume(generation);
            });
    }
    if (state.ready > 0) {
        for (nfds_t i = 0; i < count; ++i)
            if (auto* descriptor = state.descriptorFor(fds[i].fd)) {
                asio::error_code ignored;
                descriptor->cancel(ignored);
            }
        return state.ready;
    }
    if (ms >= 0) {
        if (!state.timer) state.timer = std::make_unique<asio::steady_timer>(state.loop);
        state.timer->expires_after(std::chrono::milliseconds(ms));
        state.timer->async_wait([generation, self](const asio::error_code& error) {
            if (!error && self->fState->waiting && self->fState->generation == generation)
                self->queueResume(generation);
        });
    }
    state.waiting = true;
    suspend();
    state.waiting = false;
    for (nfds_t i = 0; i < count; ++i)
        if (auto* descriptor = state.descriptorFor(fds[i].fd)) {
            asio::error_code ignored;
            descriptor->cancel(ignored);
        }
    if (state.timer) state.timer->cancel();
    // A wake that came with a descriptor's readiness is spent by this return.
    state.wakePending = false;
    return state.ready;
}

int TFiber::poll(pollfd* fds, nfds_t count, int ms) {
    return tCurrent->wait(fds, count, ms);
}

void TFiber::sleep(int ms) {
    tCurrent->wait(nullptr, 0, ms);
}

void TFiber::yieldIfLong() {
    if (!tCurrent) return;
    TState& state = *tCurrent->fState;
    if (std::chrono::steady_clock::now() - state.resumedAt < std::chrono::microseconds(kSliceMicroseconds))
        return;
    state.ready = 0;
    tCurrent->queueResume(++state.generation);
    state.waiting = true;
    tCurrent->suspend();
    state.waiting = false;
}

void TFiber::forget(int descriptor) {
    if (!tCurrent) return;
    auto& descriptors = tCurrent->fState->descriptors;
    for (auto it = descriptors.begin(); it != descriptors.end(); ++it) {
        if (it->first != descriptor) continue;
        TState::release(*it->second);
        descriptors.erase(it);
        return;
    }
}
