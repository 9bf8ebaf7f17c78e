#include "platform/tcp_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QThread>
#include <algorithm>

#include "platform/errors.h"

// Hands each accepted descriptor on untouched, so the socket object can be
// built on the thread that serves it.
class TTcpServer::TListener : public QTcpServer {
public:
    explicit TListener(TTcpServer& server) : fServer(server) {}

protected:
    void incomingConnection(qintptr descriptor) override { fServer.accept(descriptor); }

private:
    TTcpServer& fServer;
};

namespace {

void warnAboutException(TTcpConnection& connection, const QString& text) {
    qWarning("TCP connection from %s:%u: %s", qUtf8Printable(connection.peerAddress().toString()),
             connection.peerPort(), qUtf8Printable(text));
}

}  // namespace

TTcpServer::TTcpServer(QObject* parent) : QObject(parent), fListener(std::make_unique<TListener>(*this)) {
    fHandlers.onException = warnAboutException;
}

TTcpServer::~TTcpServer() {
    deactivate();
}

void TTcpServer::setOnException(TExceptionHandler handler) {
    fHandlers.onException = handler ? std::move(handler) : TExceptionHandler(warnAboutException);
}

void TTcpServer::setActive(bool active) {
    if (!active) {
        deactivate();
        return;
    }
    if (fListener->isListening()) return;
    const QHostAddress address(fListenIPv6 ? QHostAddress::Any : QHostAddress::AnyIPv4);
    if (!fListener->listen(address, fDefaultPort))
        throw TSocketError(QStringLiteral("Cannot listen on TCP port %1: %2")
                               .arg(fDefaultPort)
                               .arg(fListener->errorString()));
}

bool TTcpServer::active() const {
    return fListener->isListening();
}

quint16 TTcpServer::listeningPort() const {
    return fListener->isListening() ? fListener->serverPort() : 0;
}

int TTcpServer::connectionCount() const {
    return static_cast<int>(std::count_if(fServed.begin(), fServed.end(), [](const TServed& served) {
        return !served.connection->finished();
    }));
}

void TTcpServer::stopListening() {
    fListener->close();
}

void TTcpServer::listenOn(quint16 port) {
    stopListening();
    setDefaultPort(port);
    setActive(true);
}

void TTcpServer::deactivate() {
    fListener->close();
    // Wake them all first, so they wind down side by side.
    for (TServed& served : fServed) served.connection->requestStop();
    for (TServed& served : fServed) served.thread->wait();
    fServed.clear();
}

void TTcpServer::accept(qintptr descriptor) {
    reapFinished();
    std::unique_ptr<TTcpConnection> connection;
    try {
        connection.reset(new TTcpConnection(descriptor));
    } catch (const TError& error) {
        qWarning("%s", qUtf8Printable(error.text()));
        return;
    }
    TTcpConnection* served = connection.get();
    std::unique_ptr<QThread> thread(
        QThread::create([served, handlers = fHandlers] { served->serve(handlers); }));
    // Queued: the signal comes from the ending thread, the join happens here.
    connect(thread.get(), &QThread::finished, this, &TTcpServer::reapFinished, Qt::QueuedConnection);
    thread->start();
    fServed.push_back({std::move(connection), std::move(thread)});
}

void TTcpServer::reapFinished() {
    std::erase_if(fServed, [](TServed& served) {
        if (!served.connection->finished()) return false;
        served.thread->wait();
        return true;
    });
}
