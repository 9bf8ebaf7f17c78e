/*
 * Runs a TCP server on fibers: setActive(true) opens the listener and starts an accepting fiber,
 * which starts one fiber per accepted client, each serving its own copy of the handlers. fServed
 * maps each live connection to its owner; fServedLock guards it and fAccepting, and fServedEnded
 * is signalled as the acceptor or a connection fiber ends. Shutdown goes in order: end the
 * acceptor and close the listener, then stop every connection and wait for the map to empty.
 */
#include "platform/tcp_server.h"

#include <algorithm>

#include "platform/descriptor_limit.h"
#include "platform/errors.h"
#include "platform/fiber.h"
#include "platform/native_socket.h"

namespace {

// Pause before the next accept when no descriptor is free and none could be spared to turn the
// waiting client away.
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

// The descriptors of a listener: itself.
constexpr int kListenerDescriptors = 1;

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
    // An empty handler restores the warning, so a handler's exception is still logged.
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
    // Set before the accepting fiber starts, which reads the port.
    fListener = listener;
    fListeningPort = TNativeSocket::localPort(listener);
    fListeningAddress = fLocalAddress;
    // Reserved only once the listener exists; closeListener releases it only while one is open.
    TDescriptorLimit::reserve(kListenerDescriptors);
    {
        std::lock_guard lock(fServedLock);
        // Set before the fiber starts, so a stop that comes at once still waits for the fiber's
        // end hook.
        fAccepting = true;
    }
    try {
        fAcceptor = TFiber::start([this, listener] { acceptLoop(listener); },
                                  [this] {
                                      std::lock_guard lock(fServedLock);
                                      fAccepting = false;
                                      fServedEnded.notify_all();
                                  });
    } catch (...) {
        {
            // The fiber never started, so its end hook will not clear the flag; it is cleared here
            // before the error goes on.
            std::lock_guard lock(fServedLock);
            fAccepting = false;
        }
        closeListener();
        throw;
    }
}

void TTcpServer::closeListener() {
    if (fListener != -1) TDescriptorLimit::release(kListenerDescriptors);
    TNativeSocket::close(fListener);
    fListener = -1;
    fListeningPort = 0;
    fListeningAddress.clear();
}

void TTcpServer::stopListening() {
    if (fListener == -1) return;
    // The acceptor still waits on the listener descriptor, so it must end before closeListener
    // closes it.
    fStopAccepting = true;
    if (fAcceptor) fAcceptor->wake();
    {
        std::unique_lock lock(fServedLock);
        fServedEnded.wait(lock, [this] { return !fAccepting; });
    }
    fAcceptor.reset();
    closeListener();
    // Cleared so the acceptor of a later setActive(true) runs.
    fStopAccepting = false;
}

void TTcpServer::listenOn(quint16 port) {
    stopListening();
    setDefaultPort(port);
    setActive(true);
}

void TTcpServer::deactivate() {
    stopListening();
    // Nothing accepts any more: the connections only end from here.
    std::unique_lock lock(fServedLock);
    // Wake them all first, so they wind down side by side.
    for (auto& served : fServed) served.second->requestStop();
    // Each connection's end hook erases it and notifies, so this returns once every connection
    // fiber has finished.
    fServedEnded.wait(lock, [this] { return fServed.empty(); });
}

// The wait has no timeout, so an idle server uses no time; the flag is read again after it, so
// nothing is accepted once a stop is asked.
void TTcpServer::acceptLoop(int listener) {
    // A stop is noticed between two accepts, however many clients keep coming.
    while (!fStopAccepting) {
        // A wake (a stop) ends the wait with nothing ready.
        if (TNativeSocket::waitFor(listener, false, -1) && !fStopAccepting) acceptOne(listener);
    }
}

void TTcpServer::acceptOne(int listener) {
    bool outOfDescriptors = false;
    const int descriptor = TNativeSocket::accept(listener, outOfDescriptors);
    if (descriptor != -1) {
        serve(descriptor);
    } else if (outOfDescriptors) {
        refuse(QStringLiteral("Refused a TCP connection on port %1: no file descriptor left")
                   .arg(fListeningPort));
        // With no descriptor to spare the client stays queued: retry in a while rather than spin.
        if (!TDescriptorLimit::refuseOne(listener)) TFiber::sleep(kRetryMs);
    }
}

void TTcpServer::serve(int descriptor) {
    const int cap = fMaxConnections;
    // A client over either cap is closed at once; the process-wide count covers the descriptor
    // room shared by every server.
    if (fLive >= cap || gConnectionsInProcess >= TDescriptorLimit::connectionRoom()) {
        TNativeSocket::close(descriptor);
        refuse(QStringLiteral("Refused a TCP connection on port %1: too many connections (%2 open)")
                   .arg(fListeningPort)
                   .arg(fLive.load()));
        return;
    }
    // Built with new because the constructor is private to this friend class; the connection owns
    // the descriptor from here.
    auto connection = std::unique_ptr<TTcpConnection>(new TTcpConnection(descriptor));
    // Copied under the lock: handlers set later reach only later connections, and the shared copy
    // outlives this call for the fiber.
    auto handlers = std::make_shared<TTcpHandlers>();
    {
        std::lock_guard lock(fHandlersLock);
        *handlers = fHandlers;
    }
    TTcpConnection* served = connection.get();
    {
        std::lock_guard lock(fServedLock);
        fServed.emplace(served, std::move(connection));
    }
    ++fLive;
    ++gConnectionsInProcess;
    // The connection leaves the list as its fiber ends; the last touch of the server.
    const auto ended = [this, served] {
        --gConnectionsInProcess;
        std::lock_guard lock(fServedLock);
        fServed.erase(served);
        --fLive;
        fServedEnded.notify_all();
    };
    try {
        TFiber::start([served, handlers] { served->serve(*handlers); }, ended);
        // A connection that starts ends a run of refusals, so the next refusal is reported again.
        fRefusing = false;
    } catch (const TError& error) {
        // The fiber never started: the hook undoes the counts and erases the connection, whose
        // destructor closes the descriptor.
        ended();
        refuse(error.text());
    }
}

void TTcpServer::refuse(const QString& reason) {
    // Only the first refusal of a run reaches the hook, so a flood of clients is reported once.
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
        // The accepting fiber must go on whatever the panel's hook does.
    }
}
