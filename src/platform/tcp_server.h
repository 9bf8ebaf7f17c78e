#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

#include "platform/tcp_connection.h"

class QThread;

// A listening TCP server that serves each accepted connection on a thread of its
// own: onConnect once, onExecute again and again while the connection is up and
// no stop was requested, then onDisconnect, always. An exception escaping a
// handler goes to onException and ends that connection only; a peer closing is
// not reported.
//
// Lives on the thread that owns it, whose event loop accepts the connections.
// Handlers are taken over when a connection is accepted.
class TTcpServer : public QObject {
    Q_OBJECT

public:
    using THandler = std::function<void(TTcpConnection&)>;
    using TExceptionHandler = std::function<void(TTcpConnection&, const QString&)>;

    explicit TTcpServer(QObject* parent = nullptr);
    // Deactivates.
    ~TTcpServer() override;

    // 0: a free port chosen by the system.
    void setDefaultPort(quint16 port) { fDefaultPort = port; }
    quint16 defaultPort() const { return fDefaultPort; }
    // Listen on the IPv6 addresses too; otherwise on every local IPv4 address only.
    void setListenIPv6(bool on) { fListenIPv6 = on; }
    bool listenIPv6() const { return fListenIPv6; }

    void setOnConnect(THandler handler) { fHandlers.onConnect = std::move(handler); }
    void setOnExecute(THandler handler) { fHandlers.onExecute = std::move(handler); }
    void setOnDisconnect(THandler handler) { fHandlers.onDisconnect = std::move(handler); }
    // An empty handler restores the default, a warning naming the peer.
    void setOnException(TExceptionHandler handler);

    // True listens on the default port and throws TSocketError when that fails;
    // false deactivates.
    void setActive(bool active);
    // Whether it is listening.
    bool active() const;
    // The port listened on; 0 when not listening.
    quint16 listeningPort() const;
    // Connections whose thread has not ended yet.
    int connectionCount() const;

    // Stops accepting; the accepted connections are still served.
    void stopListening();
    // Listens anew on port, wherever it listened before; the accepted connections
    // are still served. Throws TSocketError as setActive(true) does.
    void listenOn(quint16 port);
    // Stops accepting, closes every connection and returns once every connection
    // thread has ended. A handler that blocks outside the connection's own calls
    // holds it up.
    void deactivate();

private:
    class TListener;

    struct TServed {
        std::unique_ptr<TTcpConnection> connection;
        std::unique_ptr<QThread> thread;
    };

    void accept(qintptr descriptor);
    // Joins the threads that have ended.
    void reapFinished();

    quint16 fDefaultPort = 0;
    bool fListenIPv6 = false;
    TTcpHandlers fHandlers;
    std::unique_ptr<TListener> fListener;
    std::vector<TServed> fServed;
};
