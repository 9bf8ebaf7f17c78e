#include "lab/shutdown_signals.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include "platform/post.h"

#ifdef Q_OS_UNIX
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <mutex>
#include <thread>

namespace {

std::mutex gFinisherLock;
TShutdownSignals::Finisher gFinisher;

int gSignalPipe[2] = {-1, -1};

// Only async-signal-safe work here: the watching thread picks the byte up.
void onSignal(int) {
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(gSignalPipe[0], &byte, 1);
    errno = savedErrno;
}

// Waits for a signal and takes its byte, so the next wait sees only a new one.
bool waitForSignal(int ms) {
    pollfd fd = {gSignalPipe[1], POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&fd, 1, ms);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        char byte;
        return ::read(gSignalPipe[1], &byte, 1) == 1;
    }
}

void watchSignals(QPointer<QWidget> window) {
    if (!waitForSignal(-1)) return;
    TPost::to(qApp, [window] {
        if (window) window->close();
    });
    // The UI thread may be busy for long, and a second signal does not wait either:
    // what it has not written by then is written here.
    waitForSignal(TShutdownSignals::kGraceMs);
    std::lock_guard lock(gFinisherLock);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(TShutdownSignals::kFinishMs);
    ::_exit(gFinisher ? gFinisher(deadline) : 0);
}

}  // namespace

void TShutdownSignals::closeOnSignal(QWidget& window) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalPipe) != 0) return;
    std::thread(watchSignals, QPointer<QWidget>(&window)).detach();
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

void TShutdownSignals::setFinisher(Finisher finisher) {
    std::lock_guard lock(gFinisherLock);
    gFinisher = std::move(finisher);
}

#else

void TShutdownSignals::closeOnSignal(QWidget&) {}
void TShutdownSignals::setFinisher(Finisher) {}

#endif
