/*
 * TFakeServer listens on localhost and accepts connections, numbering them by index in accept
 * order. For each one it keeps the socket, every byte received, the time of each read by its end
 * offset, a duplicate descriptor for spotting a reset, and the peer's address. Methods given a
 * number at or past the count do nothing, or return empty or zero. stop(), also run by the
 * destructor, closes the listener and aborts every connection after closing its watch.
 */
#include "fake_server.h"

#include <sys/socket.h>

#include <QHostAddress>

#include "platform/native_socket.h"
#include "wait_until.h"

TFakeServer::TFakeServer() {
    QObject::connect(&fServer, &QTcpServer::newConnection, [this] {
        // One newConnection signal may stand for several accepted sockets, so every pending one is
        // taken.
        while (QTcpSocket* socket = fServer.nextPendingConnection()) {
            const std::size_t index = fConnections.size();
            fConnections.push_back({socket,
                                    {},
                                    {},
                                    TNativeSocket::duplicate(static_cast<int>(socket->socketDescriptor())),
                                    socket->peerAddress()});
            // The lambda captures the index and looks the entry up on each read, so it holds no
            // reference into fConnections while it grows.
            QObject::connect(socket, &QTcpSocket::readyRead, [this, index] {
                Connection& connection = fConnections[index];
                const QByteArray bytes = connection.socket->readAll();
                connection.received += bytes;
                // Each arrival stores the running byte total after that read with its time: reads
                // of 3 and 5 bytes give ends 3 and 8. takeReceived clears received but not
                // arrivals, so the offsets count every byte ever read.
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

void TFakeServer::closeWatch(int connection) {
    int& watch = fConnections[connection].watch;
    // The second descriptor would keep the socket open.
    if (watch != -1) TNativeSocket::close(watch);
    watch = -1;
}

quint16 TFakeServer::listen() {
    // Port 0 lets the system choose; serverPort() is 0 if listening failed.
    fServer.listen(QHostAddress::LocalHost, 0);
    return fServer.serverPort();
}

void TFakeServer::stop() {
    fServer.close();
    for (int i = 0; i < connectionCount(); ++i) {
        // Each watch is closed before abort, as it would otherwise keep the socket open.
        closeWatch(i);
        fConnections[i].socket->abort();
    }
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
    // Gives the time of the first read whose end lies past offset: offset 5 with ends 3 and 8
    // gives the second read's time. An offset past all reads gives nullopt.
    for (const auto& [end, at] : fConnections[connection].arrivals)
        if (offset < end) return at;
    return std::nullopt;
}

std::vector<qsizetype> TFakeServer::readSizes(int connection) const {
    std::vector<qsizetype> sizes;
    if (connection >= connectionCount()) return sizes;
    qsizetype start = 0;
    // The sizes are differences of successive ends: ends 3 and 8 give 3 and 5.
    for (const auto& [end, at] : fConnections[connection].arrivals) {
        sizes.push_back(end - start);
        start = end;
    }
    return sizes;
}

TFakeClient::TSegments TFakeServer::segmentsIn(int connection) const {
    if (connection >= connectionCount()) return {};
    return TFakeClient::segmentsIn(fConnections[connection].socket->socketDescriptor());
}

bool TFakeServer::endedByReset(int connection) const {
    // False for an unknown connection or once its watch has been closed.
    return connection < connectionCount() && fConnections[connection].watch != -1 &&
           TNativeSocket::wasReset(fConnections[connection].watch);
}

void TFakeServer::send(const QByteArray& bytes, int connection) {
    if (connection >= connectionCount()) return;
    fConnections[connection].socket->write(bytes);
    fConnections[connection].socket->flush();
}

void TFakeServer::closeConnection(int connection) {
    if (connection >= connectionCount()) return;
    closeWatch(connection);
    // After the watch is closed, disconnectFromHost can close gracefully once pending writes are
    // out.
    fConnections[connection].socket->disconnectFromHost();
}

void TFakeServer::halfClose(int connection) {
    if (connection >= connectionCount()) return;
    ::shutdown(static_cast<int>(fConnections[connection].socket->socketDescriptor()), SHUT_WR);
}

void TFakeServer::resetConnection(int connection) {
    if (connection >= connectionCount()) return;
    // The watch goes first, or the duplicate descriptor would keep the socket open past abort.
    closeWatch(connection);
    QTcpSocket* socket = fConnections[connection].socket;
    // Lingering for no time makes the close a reset.
    const linger reset = {1, 0};
    ::setsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    socket->abort();
}

qint64 TFakeServer::bytesToWrite(int connection) const {
    // Bytes Qt still holds for the socket, not yet handed to the system.
    return connection < connectionCount() ? fConnections[connection].socket->bytesToWrite() : 0;
}
