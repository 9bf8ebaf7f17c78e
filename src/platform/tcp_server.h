#pragma once

#include <QHostAddress>
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/tcp_connection.h"

class TFiber;

// A listening TCP server that serves each accepted connection on a fiber of its
// own (TFiber), on the process's I/O loops: onConnect once, onExecute again and
// again while the connection is up and no stop was requested, then onDisconnect,
// always. An exception escaping a handler goes to onException and ends that
// connection only; a peer closing is not reported. The handlers block as plain
// code does; a blocking wait suspends only their own fiber.
//
// Accepting runs on a fiber too, so a busy UI thread never holds up a client.
// Connections beyond the cap, or beyond what the open-files limit leaves room
// for, are accepted and closed at once; with no descriptor left at all, with the
// one the process keeps aside for it (TDescriptorLimit::refuseOne). A listener
// keeps its own descriptor back from the connections' room while it listens.
// Handlers are taken over when a connection is accepted.
class TTcpServer : public QObject {
    Q_OBJECT

public:
    using THandler = std::function<void(TTcpConnection&)>;
    using TExceptionHandler = std::function<void(TTcpConnection&, const QString&)>;
    using TRefusedHandler = std::function<void(const QString&)>;

    static constexpr int kDefaultMaxConnections = 10000;

    explicit TTcpServer(QObject* parent = nullptr);
    // Deactivates.
    ~TTcpServer() override;

    // 0: a free port chosen by the system.
    void setDefaultPort(quint16 port) { fDefaultPort = port; }
    quint16 defaultPort() const { return fDefaultPort; }
    // Listen on the IPv6 addresses too; otherwise on every local IPv4 address only.
    void setListenIPv6(bool on) { fListenIPv6 = on; }
    bool listenIPv6() const { return fListenIPv6; }
    // Listen on this address only; a null address (the default) is every address.
    // Takes effect at the next start.
    void setLocalAddress(const QHostAddress& address) { fLocalAddress = address; }
    QHostAddress localAddress() const { return fLocalAddress; }
    // At most this many connections are served at once (at least one).
    void setMaxConnections(int count);
    int maxConnections() const { return fMaxConnections; }

    void setOnConnect(THandler handler);
    void setOnExecute(THandler handler);
    void setOnDisconnect(THandler handler);
    // An empty handler restores the default, a warning naming the peer.
    void setOnException(TExceptionHandler handler);
    // Called on the accepting fiber with a warning when the server starts refusing
    // connections; not again until a connection has been served since. An empty
    // handler restores the default, a warning on stderr.
    void setOnRefused(TRefusedHandler handler);

    // True listens on the default port and throws TSocketError when that fails;
    // false deactivates.
    void setActive(bool active);
    // Whether it is listening.
    bool active() const { return fListener != -1; }
    // The port listened on; 0 when not listening.
    quint16 listeningPort() const { return fListeningPort; }
    // The address listened on; null for every address or when not listening.
    QHostAddress listeningAddress() const { return fListeningAddress; }
    // Connections whose fiber has not ended yet.
    int connectionCount() const { return fLive; }

    // Stops accepting; the accepted connections are still served.
    void stopListening();
    // Listens anew on port, wherever it listened before; the accepted connections
    // are still served. Throws TSocketError as setActive(true) does.
    void listenOn(quint16 port);
    // Stops accepting, closes every connection and returns once every connection
    // has ended. A handler that blocks outside the connection's own calls holds it up.
    void deactivate();

private:
    void closeListener();
    void acceptLoop(int listener);
    void acceptOne(int listener);
    void serve(int descriptor);
    void refuse(const QString& reason);

    quint16 fDefaultPort = 0;
    bool fListenIPv6 = false;
    QHostAddress fLocalAddress;
    std::atomic<int> fMaxConnections{kDefaultMaxConnections};

    // Set on the owner's thread, copied on the accepting fiber.
    std::mutex fHandlersLock;
    TTcpHandlers fHandlers;
    TRefusedHandler fOnRefused;

    int fListener = -1;
    quint16 fListeningPort = 0;
    QHostAddress fListeningAddress;
    std::atomic<bool> fStopAccepting{false};
    std::shared_ptr<TFiber> fAcceptor;
    // Whether the last connection was refused; the accepting fiber's own.
    bool fRefusing = false;

    // The connections being served; each takes itself out as its fiber ends. Also
    // guards the end of the accepting fiber.
    std::mutex fServedLock;
    std::condition_variable fServedEnded;
    std::unordered_map<TTcpConnection*, std::unique_ptr<TTcpConnection>> fServed;
    std::atomic<int> fLive{0};
    bool fAccepting = false;
};
