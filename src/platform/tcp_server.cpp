#include "platform/tcp_server.h"

#include <algorithm>

#include "platform/descriptor_limit.h"
#include "platform/errors.h"
#include "platform/native_socket.h"
#include "platform/native_thread.h"

namespace {

constexpr int kRetryMs = 100;

// Connections held by every server of the process, against the open-files limit.
std::atomic<int> gConnectionsInProcess{0};

void warnAboutException(TTcpConnection& connection, const QString& text) {
    qWarning("TCP connection from %s:%u: %s", qUtf8Printable(connection.peerAddress().toString()),
             connection.peerPort(), qUtf8Printable(text));
}

void warnAboutRefusal(const QString& text) {
    qWarning("%s", qUtf8Printable(text));
}

// The descriptors of a listener: itself and its wake pair.
constexpr int kListenerDescriptors = 3;

}  // namespace

TTcpServer::TTcpServer(QObject* parent) : QObject(parent) {
    fHandlers.onException = warnAboutException;
    fOnRefused = warnAboutRefusal;
}

TTcpServer::~TTcpServer() {
    deactivate();
}

void TTcpServer::setMaxConnections(int count) {
    fMaxConnections = std::max(1, count);
}

void TTcpServer::setOnConnect(THandler handler) {
    std::lock_guard lock(fHandlersLock);
    fHandlers.onConnect = std::move(handler);
}

void TTcpServer::setOnExecute(THandler handler) {
    std::lock_guard lock(fHandlersLock);
    fHandlers.onExecute = std::move(handler);
}

void TTcpServer::setOnDisconnect(THandler handler) {
    std::lock_guard lock(fHandlersLock);
    fHandlers.onDisconnect = std::move(handler);
}

void TTcpServer::setOnException(TExceptionHandler handler) {
    std::lock_guard lock(fHandlersLock);
    fHandlers.onException = handler ? std::move(handler) : TExceptionHandler(warnAboutException);
}

void TTcpServer::setOnRefused(TRefusedHandler handler) {
    std::lock_guard lock(fHandlersLock);
    fOnRefused = handler ? std::move(handler) : TRefusedHandler(warnAboutRefusal);
}

void TTcpServer::setActive(bool active) {
    if (!active) {
        deactivate();
        return;
    }
    if (fListener != -1) return;
    TDescriptorLimit::keepSpare();
    const int listener = TNativeSocket::listenOn(fDefaultPort, fListenIPv6, fLocalAddress);
    int wake[2];
    if (!TNativeSocket::makeWakePair(wake)) {
        const QString reason = TNativeSocket::lastErrorText();
        TNativeSocket::close(listener);
        throw TSocketError(QStringLiteral("Cannot listen on TCP port %1: %2").arg(fDefaultPort).arg(reason));
    }
    // Set before the accepting thread starts, which reads the port.
    fListener = listener;
    fListeningPort = TNativeSocket::localPort(listener);
    fListeningAddress = fLocalAddress;
    TDescriptorLimit::reserve(kListenerDescriptors);
    {
        std::lock_guard lock(fWakeLock);
        fWake[0] = wake[0];
        fWake[1] = wake[1];
    }
    try {
        fAcceptor = std::make_unique<TNativeThread>(
            [this, listener, waker = wake[0]] { acceptLoop(listener, waker); });
    } catch (...) {
        closeListener();
        throw;
    }
}

void TTcpServer::closeListener() {
    std::lock_guard lock(fWakeLock);
    if (fListener != -1) TDescriptorLimit::release(kListenerDescriptors);
    for (const int descriptor : {fListener, fWake[0], fWake[1]}) TNativeSocket::close(descriptor);
    fListener = fWake[0] = fWake[1] = -1;
    fListeningPort = 0;
    fListeningAddress.clear();
}

void TTcpServer::wakeAcceptor() {
    std::lock_guard lock(fWakeLock);
    if (fWake[1] != -1) TNativeSocket::wake(fWake[1]);
}

void TTcpServer::stopListening() {
    if (fListener == -1) return;
    fStopAccepting = true;
    wakeAcceptor();
    fAcceptor.reset();
    closeListener();
    fStopAccepting = false;
}

void TTcpServer::listenOn(quint16 port) {
    stopListening();
    setDefaultPort(port);
    setActive(true);
}

void TTcpServer::deactivate() {
    stopListening();
    // No accepting thread any more: the list only shrinks from here.
    std::lock_guard lock(fServedLock);
    // Wake them all first, so they wind down side by side.
    for (TServed& served : fServed) served.connection->requestStop();
    for (TServed& served : fServed) served.thread->join();
    fServed.clear();
}

void TTcpServer::acceptLoop(int listener, int waker) {
    // A stop is noticed between two accepts, however many clients keep coming.
    while (!fStopAccepting) {
        const int ready = TNativeSocket::waitForEither(listener, waker);
        if (ready == 0 || fStopAccepting) return;
        // Woken by a stop or by a connection that ended and wants its thread joined.
        if (ready & 2) TNativeSocket::drain(waker);
        reapFinished();
        if (ready & 1) acceptOne(listener, waker);
    }
}

void TTcpServer::acceptOne(int listener, int waker) {
    bool outOfDescriptors = false;
    const int descriptor = TNativeSocket::accept(listener, outOfDescriptors);
    if (descriptor != -1) {
        serve(descriptor);
    } else if (outOfDescriptors) {
        refuse(QStringLiteral("Refused a TCP connection on port %1: no file descriptor left")
                   .arg(fListeningPort));
        // With no descriptor to spare the client stays queued: retry in a while rather than spin.
        if (!TDescriptorLimit::refuseOne(listener)) TNativeSocket::waitFor(waker, false, kRetryMs);
    }
}

void TTcpServer::serve(int descriptor) {
    const int cap = fMaxConnections;
    if (fLive >= cap || gConnectionsInProcess >= TDescriptorLimit::connectionRoom()) {
        TNativeSocket::close(descriptor);
        refuse(QStringLiteral("Refused a TCP connection on port %1: too many connections (%2 open)")
                   .arg(fListeningPort)
                   .arg(fLive.load()));
        return;
    }
    auto connection = std::unique_ptr<TTcpConnection>(new TTcpConnection(descriptor));
    TTcpHandlers handlers;
    {
        std::lock_guard lock(fHandlersLock);
        handlers = fHandlers;
    }
    TTcpConnection* served = connection.get();
    ++fLive;
    ++gConnectionsInProcess;
    try {
        auto thread = std::make_unique<TNativeThread>([this, served, handlers = std::move(handlers)] {
            served->serve(handlers);
            --gConnectionsInProcess;
            --fLive;
            wakeAcceptor();
        });
        std::lock_guard lock(fServedLock);
        fServed.push_back({std::move(connection), std::move(thread)});
        fRefusing = false;
    } catch (const TError& error) {
        --fLive;
        --gConnectionsInProcess;
        refuse(error.text());
    }
}

void TTcpServer::refuse(const QString& reason) {
    if (fRefusing) return;
    fRefusing = true;
    TRefusedHandler handler;
    {
        std::lock_guard lock(fHandlersLock);
        handler = fOnRefused;
    }
    try {
        handler(reason);
    } catch (...) {
        // The accepting thread must go on whatever the panel's hook does.
    }
}

void TTcpServer::reapFinished() {
    std::lock_guard lock(fServedLock);
    std::erase_if(fServed, [](TServed& served) {
        if (!served.connection->finished()) return false;
        served.thread->join();
        return true;
    });
}
