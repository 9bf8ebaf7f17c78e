#pragma once

#include <QByteArray>
#include <QTcpSocket>
#include <chrono>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

// A middleware that connects to a simulator's listener and records every byte
// it gets back. Lives on the test thread; its waits run the event loop.
class TFakeClient {
public:
    TFakeClient();

    // from: the address this end connects from, as a middleware of its own at that address; empty: any.
    bool connectTo(quint16 port, const QString& host = QStringLiteral("127.0.0.1"), const QString& from = {});
    void send(const QByteArray& bytes);
    TFakeClient(const TFakeClient&) = delete;
    TFakeClient& operator=(const TFakeClient&) = delete;
    ~TFakeClient();

    // Every byte received so far.
    QByteArray received() const { return fReceived; }
    // The size of each read that took them, in order.
    const std::vector<qsizetype>& readSizes() const { return fReadSizes; }
    // Whether the simulator ended the connection with a reset (RST): the peer's ECONNRESET.
    bool endedByReset() const;
    // What the system has taken in so far, counted by TCP segments and by bytes.
    struct TSegments {
        quint64 segments = 0;
        quint64 bytes = 0;
    };
    TSegments segmentsIn() const;
    static TSegments segmentsIn(qintptr descriptor);
    // Returns what was received and starts recording afresh.
    QByteArray takeReceived();
    bool waitForBytes(qsizetype count, std::chrono::milliseconds deadline = 5s);
    // Sends a request and returns the answer once replySize bytes of it are in;
    // what arrived before the request is dropped.
    QByteArray ask(const QByteArray& request, qsizetype replySize);
    // The same for an answer that ends with CR LF.
    QByteArray askLine(const QByteArray& request);
    bool waitForDisconnect(std::chrono::milliseconds deadline = 5s);
    bool isConnected() const;
    // The port this end of the connection has, which the simulator sees as its peer's.
    quint16 localPort() const { return fSocket.localPort(); }
    // Shuts down the sending side only, as `nc -N` does after its request; replies still arrive.
    void halfClose();
    void close();

private:
    void closeWatch();

    QTcpSocket fSocket;
    QByteArray fReceived;
    std::vector<qsizetype> fReadSizes;
    // A second descriptor of the connection, which keeps its end state to be read
    // after Qt has closed its own; closed before this side closes.
    int fWatch = -1;
};

// A port that nobody listens on right now, for the program under test to listen on.
quint16 freeTcpPort();

// Middlewares that connect to port and then say nothing; empty when one cannot connect.
std::vector<std::unique_ptr<TFakeClient>> idleClients(quint16 port, int count);
