/*
 * TFakeClient wraps one QTcpSocket on the test thread. Each readyRead appends everything readable
 * to fReceived and logs the read's size. On connect a duplicate native descriptor is kept, so a
 * reset can still be seen after Qt closes its own. Every wait goes through waitUntil, which lets
 * the socket's signals run. freeTcpPort hands out ports that are not repeated within the process,
 * and idleClients connects a batch of silent clients.
 */
#include "fake_client.h"

#include <QHostAddress>
#include <QSet>
#include <QTcpServer>

#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <mutex>

#include "platform/native_socket.h"
#include "wait_until.h"

TFakeClient::TFakeClient() {
    // readAll empties Qt's buffer, so each signal adds exactly one entry to fReadSizes.
    QObject::connect(&fSocket, &QTcpSocket::readyRead, [this] {
        const QByteArray bytes = fSocket.readAll();
        fReceived += bytes;
        fReadSizes.push_back(bytes.size());
    });
    QObject::connect(&fSocket, &QTcpSocket::connected, [this] {
        // The duplicate is made only while fWatch is unset; closeWatch clears it again.
        if (fWatch == -1) fWatch = TNativeSocket::duplicate(static_cast<int>(fSocket.socketDescriptor()));
    });
}

TFakeClient::~TFakeClient() {
    closeWatch();
}

bool TFakeClient::endedByReset() const {
    // False without a watch, for instance before connecting or after close().
    return fWatch != -1 && TNativeSocket::wasReset(fWatch);
}

bool TFakeClient::connectTo(quint16 port, const QString& host, const QString& from) {
    // The bind comes before connecting so the connection leaves from that address; a failed bind
    // returns false without trying.
    if (!from.isEmpty() && !fSocket.bind(QHostAddress(from))) return false;
    fSocket.connectToHost(QHostAddress(host), port);
    // Waits until the attempt has either succeeded or fallen back to unconnected (refused);
    // isConnected then tells which.
    return waitUntil([this] {
               return fSocket.state() == QAbstractSocket::ConnectedState ||
                      fSocket.state() == QAbstractSocket::UnconnectedState;
           }) &&
           isConnected();
}

void TFakeClient::send(const QByteArray& bytes) {
    fSocket.write(bytes);
    // Flushing writes the bytes to the socket now instead of at the next event-loop turn.
    fSocket.flush();
}

QByteArray TFakeClient::takeReceived() {
    QByteArray bytes = fReceived;
    fReceived.clear();
    return bytes;
}

bool TFakeClient::waitForBytes(qsizetype count, std::chrono::milliseconds deadline) {
    return waitUntil([this, count] { return fReceived.size() >= count; }, deadline);
}

QByteArray TFakeClient::ask(const QByteArray& request, qsizetype replySize) {
    takeReceived();
    send(request);
    // The wait's result is not checked, so fewer than replySize bytes come back when the deadline
    // passes first.
    waitForBytes(replySize);
    return takeReceived();
}

QByteArray TFakeClient::askLine(const QByteArray& request) {
    takeReceived();
    send(request);
    // Ends once the buffer ends with CR LF, even if a whole line arrived in several reads.
    waitUntil([this] { return fReceived.endsWith("\r\n"); });
    return takeReceived();
}

bool TFakeClient::waitForDisconnect(std::chrono::milliseconds deadline) {
    return waitUntil([this] { return !isConnected(); }, deadline);
}

bool TFakeClient::isConnected() const {
    return fSocket.state() == QAbstractSocket::ConnectedState;
}

void TFakeClient::halfClose() {
    // Flushed first so buffered writes go out before the sending side shuts.
    fSocket.flush();
    ::shutdown(static_cast<int>(fSocket.socketDescriptor()), SHUT_WR);
}

TFakeClient::TSegments TFakeClient::segmentsIn() const {
    return segmentsIn(fSocket.socketDescriptor());
}

// Static so TFakeServer can ask the same of its accepted sockets; a failed getsockopt gives zero
// counts.
TFakeClient::TSegments TFakeClient::segmentsIn(qintptr descriptor) {
    // Segments with data, not reads: a busy test thread may take several in one read.
    tcp_info info = {};
    socklen_t size = sizeof info;
    if (::getsockopt(static_cast<int>(descriptor), IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return {};
    return {info.tcpi_data_segs_in, info.tcpi_bytes_received};
}

void TFakeClient::close() {
    // The second descriptor would keep the socket open.
    closeWatch();
    fSocket.abort();
}

void TFakeClient::closeWatch() {
    if (fWatch != -1) TNativeSocket::close(fWatch);
    fWatch = -1;
}

quint16 freeTcpPort() {
    // The system hands a free port out again once its probe is closed: a test that takes
    // several before anything listens would get the same one twice now and then.
    static std::mutex lock;
    static QSet<quint16> given;
    std::lock_guard guard(lock);
    quint16 port = 0;
    // Listening on port 0 lets the system pick a port. After 100 probes that all hit given ports,
    // the last one is returned anyway; given only grows.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QTcpServer probe;
        probe.listen(QHostAddress::AnyIPv4, 0);
        port = probe.serverPort();
        if (!given.contains(port)) break;
    }
    given.insert(port);
    return port;
}

std::vector<std::unique_ptr<TFakeClient>> idleClients(quint16 port, int count) {
    std::vector<std::unique_ptr<TFakeClient>> clients;
    for (int i = 0; i < count; ++i) {
        clients.push_back(std::make_unique<TFakeClient>());
        // One failed connection returns an empty list, and the clients made so far are destroyed
        // with it.
        if (!clients.back()->connectTo(port)) return {};
    }
    return clients;
}
