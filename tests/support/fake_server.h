#pragma once

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include "fake_client.h"

using namespace std::chrono_literals;

// A middleware that listens on an ephemeral loopback port for a simulator that
// connects to it, and records the bytes of each accepted connection apart.
// Lives on the test thread; its waits run the event loop.
class TFakeServer {
public:
    TFakeServer();
    ~TFakeServer();

    // Starts listening; returns the port.
    quint16 listen();
    quint16 port() const { return fServer.serverPort(); }
    void stop();

    int connectionCount() const { return static_cast<int>(fConnections.size()); }
    bool waitForConnections(int count, std::chrono::milliseconds deadline = 5s);
    // The address the simulator connected from.
    QHostAddress peerAddress(int connection = 0) const { return fConnections.at(connection).peer; }
    QByteArray received(int connection = 0) const;
    QByteArray takeReceived(int connection = 0);
    bool waitForBytes(qsizetype count, int connection = 0, std::chrono::milliseconds deadline = 5s);
    // When the byte at offset arrived, the offset counted from the connection's first byte
    // whatever was taken since; nothing while it has not arrived.
    std::optional<std::chrono::steady_clock::time_point> arrivalOf(qsizetype offset,
                                                                   int connection = 0) const;
    // The size of each read that took the connection's bytes, in order.
    std::vector<qsizetype> readSizes(int connection = 0) const;
    // Whether the simulator ended the connection with a reset (RST): the peer's ECONNRESET.
    bool endedByReset(int connection = 0) const;
    // What the system has taken in on the connection, by TCP segments and by bytes.
    TFakeClient::TSegments segmentsIn(int connection = 0) const;
    void send(const QByteArray& bytes, int connection = 0);
    void closeConnection(int connection = 0);
    // Ends the connection with a reset (RST) instead of an orderly close.
    void resetConnection(int connection = 0);
    // Stops sending on the connection and goes on reading it.
    void halfClose(int connection = 0);
    // Bytes written to the connection that the peer has not taken yet.
    qint64 bytesToWrite(int connection = 0) const;

private:
    struct Connection {
        QTcpSocket* socket;
        QByteArray received;
        // The end offset of each chunk read and when it was read.
        std::vector<std::pair<qsizetype, std::chrono::steady_clock::time_point>> arrivals;
        // A second descriptor of the connection, which keeps its end state to be read
        // after Qt has closed its own; closed before this side closes.
        int watch;
        // Kept from the accept: a socket forgets its peer once the connection has ended.
        QHostAddress peer;
    };

    void closeWatch(int connection);

    QTcpServer fServer;
    std::vector<Connection> fConnections;
};
