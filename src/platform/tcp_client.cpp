/*
 * Wraps one QTcpSocket in blocking calls for the owning thread: connect() may bind to a local
 * address and then waits up to the connect timeout, and write() returns only once the socket's own
 * buffer has drained. reset() and disconnect() drop the socket, so connected() turns false and a
 * later connect() builds a new one. Every failure path that throws TSocketError drops a half-made
 * socket first.
 */
#include "platform/tcp_client.h"

#include <QNetworkProxy>
#include <QTcpSocket>

#include "platform/errors.h"
#include "platform/local_address.h"
#include "platform/native_socket.h"

namespace {

// Long enough for the system to take a byte that is already on its way.
constexpr int kWriteTimeout = 5000;
// How long disconnect() waits for an orderly close before aborting.
constexpr int kCloseTimeout = 1000;

}  // namespace

TTcpClient::TTcpClient(const QString& host, int port) : fHost(host), fPort(port) {}

TTcpClient::~TTcpClient() {
    disconnect();
}

void TTcpClient::connect() {
    if (connected()) return;
    // Checked before the quint16 cast below, which would otherwise turn 70000 into 4464.
    if (fPort < 0 || fPort > 65535)
        throw TSocketError(QStringLiteral("Cannot connect to %1:%2: not a TCP port").arg(fHost).arg(fPort));
    const QHostAddress local = TLocalAddress::fromText(fLocalAddress);
    fSocket = std::make_unique<QTcpSocket>();
    // A device talks to the middleware directly, never through a desktop proxy.
    fSocket->setProxy(QNetworkProxy::NoProxy);
    if (!local.isNull() && !fSocket->bind(local)) {
        const QString reason = fSocket->errorString();
        fSocket.reset();
        throw TSocketError(QStringLiteral("Cannot connect to %1:%2 from local address %3: %4")
                               .arg(fHost)
                               .arg(fPort)
                               .arg(local.toString(), reason));
    }
    fSocket->connectToHost(fHost, static_cast<quint16>(fPort));
    // On failure the socket is aborted and dropped, so connected() stays false and the next
    // connect() starts clean.
    if (!fSocket->waitForConnected(fConnectTimeout)) {
        const QString reason = fSocket->error() == QAbstractSocket::SocketTimeoutError
                                   ? QStringLiteral("no answer within %1 ms").arg(fConnectTimeout)
                                   : fSocket->errorString();
        fSocket->abort();
        fSocket.reset();
        throw TSocketError(QStringLiteral("Cannot connect to %1:%2: %3").arg(fHost).arg(fPort).arg(reason));
    }
}

bool TTcpClient::connected() const {
    return fSocket && fSocket->state() == QAbstractSocket::ConnectedState;
}

void TTcpClient::writeByte(quint8 byte) {
    write(QByteArray(1, static_cast<char>(byte)));
}

void TTcpClient::write(const QByteArray& bytes) {
    if (!connected()) failed(QStringLiteral("not connected"));
    if (fSocket->write(bytes) != bytes.size()) failed(fSocket->errorString());
    // One wait may send only part, so it loops; each round gets its own timeout.
    while (fSocket->bytesToWrite() > 0)
        if (!fSocket->waitForBytesWritten(kWriteTimeout)) failed(fSocket->errorString());
}

void TTcpClient::reset() {
    if (!fSocket) return;
    // Must come before abort(), which gives up the descriptor.
    TNativeSocket::resetOnClose(static_cast<int>(fSocket->socketDescriptor()));
    fSocket->abort();
    fSocket.reset();
}

void TTcpClient::disconnect() {
    if (!fSocket) return;
    fSocket->disconnectFromHost();
    // The abort() that follows covers a close that did not finish in time.
    if (fSocket->state() != QAbstractSocket::UnconnectedState) fSocket->waitForDisconnected(kCloseTimeout);
    fSocket->abort();
    fSocket.reset();
}

void TTcpClient::failed(const QString& what) {
    throw TSocketError(QStringLiteral("Cannot write to %1:%2: %3").arg(fHost).arg(fPort).arg(what));
}
