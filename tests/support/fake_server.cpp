#include "fake_server.h"

#include <sys/socket.h>

#include <QHostAddress>

#include "wait_until.h"

TFakeServer::TFakeServer() {
    QObject::connect(&fServer, &QTcpServer::newConnection, [this] {
        while (QTcpSocket* socket = fServer.nextPendingConnection()) {
            const std::size_t index = fConnections.size();
            fConnections.push_back({socket, {}, {}});
            QObject::connect(socket, &QTcpSocket::readyRead, [this, index] {
                Connection& connection = fConnections[index];
                const QByteArray bytes = connection.socket->readAll();
                connection.received += bytes;
                const qsizetype end =
                    (connection.arrivals.empty() ? 0 : connection.arrivals.back().first) + bytes.size();
                connection.arrivals.emplace_back(end, std::chrono::steady_clock::now());
            });
        }
    });
}

TFakeServer::~TFakeServer() {
    stop();
}

quint16 TFakeServer::listen() {
    fServer.listen(QHostAddress::LocalHost, 0);
    return fServer.serverPort();
}

void TFakeServer::stop() {
    fServer.close();
    for (Connection& connection : fConnections) connection.socket->abort();
}

bool TFakeServer::waitForConnections(int count, std::chrono::milliseconds deadline) {
    return waitUntil([this, count] { return connectionCount() >= count; }, deadline);
}

QByteArray TFakeServer::received(int connection) const {
    return connection < connectionCount() ? fConnections[connection].received : QByteArray();
}

QByteArray TFakeServer::takeReceived(int connection) {
    if (connection >= connectionCount()) return {};
    QByteArray bytes = fConnections[connection].received;
    fConnections[connection].received.clear();
    return bytes;
}

bool TFakeServer::waitForBytes(qsizetype count, int connection, std::chrono::milliseconds deadline) {
    return waitUntil([this, count, connection] { return received(connection).size() >= count; }, deadline);
}

std::optional<std::chrono::steady_clock::time_point> TFakeServer::arrivalOf(qsizetype offset,
                                                                            int connection) const {
    if (connection >= connectionCount()) return std::nullopt;
    for (const auto& [end, at] : fConnections[connection].arrivals)
        if (offset < end) return at;
    return std::nullopt;
}

void TFakeServer::send(const QByteArray& bytes, int connection) {
    if (connection >= connectionCount()) return;
    fConnections[connection].socket->write(bytes);
    fConnections[connection].socket->flush();
}

void TFakeServer::closeConnection(int connection) {
    if (connection < connectionCount()) fConnections[connection].socket->disconnectFromHost();
}

void TFakeServer::resetConnection(int connection) {
    if (connection >= connectionCount()) return;
    QTcpSocket* socket = fConnections[connection].socket;
    // Lingering for no time makes the close a reset.
    const linger reset = {1, 0};
    ::setsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    socket->abort();
}

qint64 TFakeServer::bytesToWrite(int connection) const {
    return connection < connectionCount() ? fConnections[connection].socket->bytesToWrite() : 0;
}
