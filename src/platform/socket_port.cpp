#include "platform/socket_port.h"

#include <QNetworkProxy>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "platform/error_reporter.h"
#include "platform/errors.h"
#include "platform/local_address.h"
#include "platform/native_socket.h"
#include "platform/post.h"
#include "platform/win1252.h"

namespace {

// triggerAvail() carries the count as 16 bits.
constexpr qsizetype kMaxTrigger = 65535;

// How long a closed connection may take to hand over what was written before it is dropped.
constexpr std::chrono::seconds kLingerTime{30};

constexpr qint64 kSocketReadAhead = 64 * 1024;

}  // namespace

TSocketPort::TSocketPort(QObject* parent) : QObject(parent) {}

TSocketPort::~TSocketPort() {
    // The socket's destructor reports its own closing; this object is half gone by then.
    if (fSocket) fSocket->disconnect(this);
    if (fWatch != -1) TNativeSocket::close(fWatch);
}

void TSocketPort::setRemoteAddress(const QString& address) {
    fRemoteAddress = address;
}

void TSocketPort::setRemotePort(const QString& port) {
    fRemotePort = port;
}

void TSocketPort::setInputBufferSize(int size) {
    if (size < 1) throw TSocketError(QStringLiteral("Invalid input buffer size %1").arg(size));
    fInputBufferSize = size;
}

void TSocketPort::setOutputBufferSize(int size) {
    if (size < 1) throw TSocketError(QStringLiteral("Invalid output buffer size %1").arg(size));
    fOutputBufferSize = size;
}

quint16 TSocketPort::listeningPort() const {
    return fServer ? fServer->serverPort() : 0;
}

void TSocketPort::open() {
    if (fServerMode) {
        openServer();
        return;
    }
    if (isOpen()) return;
    const QString address = fRemoteAddress.trimmed();
    if (address.isEmpty())
        throw TSocketError(QStringLiteral("Cannot open the socket port: no remote address set"));
    bool ok = false;
    const uint port = fRemotePort.trimmed().toUInt(&ok);
    if (!ok || port < 1 || port > 65535)
        throw TSocketError(
            QStringLiteral("Cannot open the socket port: \"%1\" is not a port number from 1 to 65535")
                .arg(fRemotePort));
    const QHostAddress local = TLocalAddress::fromText(fLocalAddress);

    fPeerAddress = address;
    fPeerPort = static_cast<quint16>(port);
    auto* socket = new QTcpSocket(this);
    // A device talks to the middleware directly, never through a desktop proxy.
    socket->setProxy(QNetworkProxy::NoProxy);
    // The middleware sees the device at its own address.
    if (!local.isNull() && !socket->bind(local)) {
        const QString reason = socket->errorString();
        delete socket;
        throw TSocketError(QStringLiteral("Cannot connect to %1 from local address %2: %3")
                               .arg(peerText(), local.toString(), reason));
    }
    fBoundAddress = local;
    attachSocket(socket);
    socket->connectToHost(fPeerAddress, fPeerPort);
}

void TSocketPort::close() {
    flush();
    const bool wasListening = fServer != nullptr;
    if (fServer) {
        fServer->close();
        // Not deleted here: close() may be called from a handler of its newConnection.
        fServer->deleteLater();
        fServer = nullptr;
    }
    bool wasUp = false;
    if (fSocket) {
        QTcpSocket* socket = fSocket;
        wasUp = fUp;
        releaseSocket();
        if (wasUp) {
            // Let what was already written reach the peer, as closing a socket handle does.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::errorOccurred, socket, &QObject::deleteLater);
            QTimer::singleShot(kLingerTime, socket, &QObject::deleteLater);
            socket->disconnectFromHost();
        } else {
            socket->abort();
            socket->deleteLater();
        }
    }
    if (wasUp || wasListening) emit disconnected();
}

void TSocketPort::flush() {
    fInput.clear();
    fInputPos = 0;
    fWindow = 0;
}

void TSocketPort::reset() {
    if (!fSocket) return;
    QTcpSocket* socket = fSocket;
    const bool wasUp = fUp;
    TNativeSocket::resetOnClose(static_cast<int>(socket->socketDescriptor()));
    releaseSocket();
    socket->abort();
    socket->deleteLater();
    if (wasUp) emit disconnected();
}

void TSocketPort::closeConnection() {
    if (fSocket) fSocket->disconnectFromHost();
}

void TSocketPort::setNoDelay() {
    if (fSocket) fSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

void TSocketPort::putString(const QString& text) {
    putBytes(TWin1252::encode(text));
}

void TSocketPort::putBytes(const QByteArray& bytes) {
    if (!fSocket && fServer)
        throw TSocketError(
            QStringLiteral("Cannot send: no client is connected to port %1").arg(fServer->serverPort()));
    if (!fSocket) throw TSocketError(QStringLiteral("Cannot send: the socket port is not open"));
    if (bytes.isEmpty()) return;
    const qint64 free = std::max<qint64>(0, fOutputBufferSize - fSocket->bytesToWrite());
    if (bytes.size() > free)
        throw TSocketError(QStringLiteral("Cannot send %1 bytes to %2: only %3 of the %4 bytes of the output "
                                          "buffer are free")
                               .arg(bytes.size())
                               .arg(peerText())
                               .arg(free)
                               .arg(fOutputBufferSize));
    if (fSocket->write(bytes) != bytes.size())
        throw TSocketError(QStringLiteral("Cannot send to %1: %2").arg(peerText(), fSocket->errorString()));
    // Hands the bytes to the system now, which frees the buffer for the next message. Not while
    // connecting: in Qt 6.4 a flush then bypasses the write buffer and loses the bytes.
    if (fSocket->state() == QAbstractSocket::ConnectedState) fSocket->flush();
}

quint8 TSocketPort::getByte() {
    if (readable() < 1) throw TSocketError(QStringLiteral("No input waiting on the socket port"));
    const auto byte = static_cast<quint8>(fInput.at(fInputPos++));
    if (fDispatching) --fWindow;
    ++fTaken;
    return byte;
}

QByteArray TSocketPort::getBytes(int count) {
    if (count < 0 || count > readable())
        throw TSocketError(QStringLiteral("Cannot read %1 bytes from the socket port: %2 are waiting")
                               .arg(count)
                               .arg(readable()));
    QByteArray bytes = fInput.mid(fInputPos, count);
    fInputPos += count;
    if (fDispatching) fWindow -= count;
    fTaken += count;
    return bytes;
}

void TSocketPort::openServer() {
    if (isOpen()) return;
    bool ok = false;
    const uint port = fLocalPort.trimmed().toUInt(&ok);
    if (!ok || port > 65535)
        throw TSocketError(
            QStringLiteral("Cannot open the socket port: \"%1\" is not a port number from 0 to 65535")
                .arg(fLocalPort));
    const QHostAddress local = TLocalAddress::fromText(fLocalAddress);
    auto* server = new QTcpServer(this);
    if (!server->listen(local.isNull() ? QHostAddress(QHostAddress::AnyIPv4) : local,
                        static_cast<quint16>(port))) {
        const QString reason = server->errorString();
        delete server;
        if (local.isNull())
            throw TSocketError(QStringLiteral("Cannot listen on TCP port %1: %2").arg(port).arg(reason));
        throw TSocketError(
            QStringLiteral("Cannot listen on TCP port %1 at %2: %3").arg(port).arg(local.toString(), reason));
    }
    fBoundAddress = local;
    connect(server, &QTcpServer::newConnection, this, &TSocketPort::onNewConnection);
    fServer = server;
    emit connected();
}

void TSocketPort::onNewConnection() {
    while (fServer && fServer->hasPendingConnections()) {
        QTcpSocket* socket = fServer->nextPendingConnection();
        if (fSocket) {
            // One client at a time: a later one learns at once that it is not served.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Ours, not the listener's: it may outlive the listener while what was written drains.
        socket->setParent(this);
        fInput.clear();
        fInputPos = 0;
        fPeerAddress = socket->peerAddress().toString();
        fPeerPort = socket->peerPort();
        attachSocket(socket);
        watchSocket();
        emit accepted(socket->peerAddress());
        if (fSocket == socket && socket->bytesAvailable() > 0) onReadyRead();
    }
}

void TSocketPort::attachSocket(QTcpSocket* socket) {
    // What Qt reads ahead of us stays small; the rest waits in the system.
    socket->setReadBufferSize(kSocketReadAhead);
    fSocket = socket;
    fUp = socket->state() == QAbstractSocket::ConnectedState;
    connect(socket, &QTcpSocket::connected, this, &TSocketPort::onConnected);
    connect(socket, &QTcpSocket::readyRead, this, &TSocketPort::onReadyRead);
    connect(socket, &QTcpSocket::errorOccurred, this, &TSocketPort::onSocketError);
    connect(socket, &QTcpSocket::disconnected, this, [this] { endConnection({}); });
}

void TSocketPort::releaseSocket() {
    if (fWatch != -1) TNativeSocket::close(fWatch);
    fWatch = -1;
    fSocket->disconnect(this);
    fSocket = nullptr;
    fUp = false;
}

void TSocketPort::watchSocket() {
    if (fWatch == -1) fWatch = TNativeSocket::duplicate(static_cast<int>(fSocket->socketDescriptor()));
}

bool TSocketPort::endedByReset() const {
    return fWatch != -1 && TNativeSocket::wasReset(fWatch);
}

QString TSocketPort::resetText() const {
    return QStringLiteral("Connection to %1 lost: reset by the peer").arg(peerText());
}

qsizetype TSocketPort::inputRoom() const {
    return std::max<qsizetype>(kInputHoldLimit, fInputBufferSize) - inputWaiting();
}

void TSocketPort::onConnected() {
    fUp = true;
    watchSocket();
    emit connected();
}

void TSocketPort::onReadyRead() {
    if (inputRoom() <= 0) return;
    const QByteArray bytes = fSocket->read(inputRoom());
    if (bytes.isEmpty()) return;
    fInput += bytes;
    fNewInput = true;
    scheduleDispatch();
}

void TSocketPort::onSocketError() {
    if (fServer) {
        // A client that breaks off is simply gone; the port waits for the next one.
        endConnection({});
    } else if (!fUp) {
        endConnection(QStringLiteral("Cannot connect to %1: %2").arg(peerText(), fSocket->errorString()));
    } else if (endedByReset()) {
        endConnection(resetText());
    } else if (fSocket->error() == QAbstractSocket::RemoteHostClosedError) {
        endConnection({});
    } else {
        endConnection(QStringLiteral("Connection to %1 lost: %2").arg(peerText(), fSocket->errorString()));
    }
}

void TSocketPort::endConnection(const QString& failure) {
    if (!fSocket) return;
    // What arrived just before the end is still handed to triggerAvail().
    onReadyRead();
    // Qt reads a reset as an orderly close; a client port reports it.
    if (failure.isEmpty() && !fServer && endedByReset()) {
        endConnection(resetText());
        return;
    }
    QTcpSocket* socket = fSocket;
    const bool wasUp = fUp;
    releaseSocket();
    // Not deleted here: the socket may be emitting from deep inside its own code.
    socket->deleteLater();
    if (wasUp) emit disconnected();
    if (!failure.isEmpty()) reportFailure(failure);
}

void TSocketPort::reportFailure(const QString& failure) {
    if (fOnFailure)
        fOnFailure(failure);
    else
        TErrorReporter::report(failure);
}

void TSocketPort::scheduleDispatch() {
    if (fDispatchQueued) return;
    fDispatchQueued = true;
    TPost::to(this, [this] { dispatchInput(); });
}

void TSocketPort::dispatchInput() {
    fDispatchQueued = false;
    // A handler that runs an event loop (a modal message) must not be entered again;
    // it looks for more input once it returns.
    if (fDispatching) return;
    fNewInput = false;
    const qsizetype waiting = fInput.size() - fInputPos;
    if (waiting <= 0) return;

    const auto count = static_cast<quint16>(std::min({waiting, qsizetype{fInputBufferSize}, kMaxTrigger}));
    fWindow = count;
    fTaken = 0;
    fDispatching = true;
    const QPointer<TSocketPort> alive(this);
    QString failure;
    try {
        emit triggerAvail(count);
    } catch (...) {
        failure = TErrorReporter::currentExceptionText();
    }
    if (!failure.isEmpty()) {
        if (alive)
            reportFailure(failure);
        else
            TErrorReporter::report(failure);
    }
    // A modal report runs an event loop, in which the port may go.
    if (!alive) return;
    fDispatching = false;
    fWindow = 0;

    if (fInputPos >= fInput.size()) {
        fInput.clear();
        fInputPos = 0;
    } else if (fInputPos > fInput.size() / 2) {
        fInput.remove(0, fInputPos);
        fInputPos = 0;
    }
    // What waited in the system while the input was full comes in now.
    if (fSocket && fSocket->bytesAvailable() > 0) onReadyRead();
    // A handler that reads nothing is not called again until more arrives, else it would spin.
    if (fInputPos < fInput.size() && (fTaken > 0 || fNewInput)) scheduleDispatch();
}

qsizetype TSocketPort::readable() const {
    return fDispatching ? fWindow : fInput.size() - fInputPos;
}

QString TSocketPort::peerText() const {
    const QString host =
        fPeerAddress.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(fPeerAddress) : fPeerAddress;
    return QStringLiteral("%1:%2").arg(host).arg(fPeerPort);
}
