#include "platform/socket_port.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "platform/error_reporter.h"
#include "platform/errors.h"
#include "platform/win1252.h"

namespace {

// triggerAvail() carries the count as 16 bits.
constexpr qsizetype kMaxTrigger = 65535;

// How long a closed connection may take to hand over what was written before it is dropped.
constexpr std::chrono::seconds kLingerTime{30};

}  // namespace

TSocketPort::TSocketPort(QObject* parent) : QObject(parent) {}

TSocketPort::~TSocketPort() {
    // The socket's destructor reports its own closing; this object is half gone by then.
    if (fSocket) fSocket->disconnect(this);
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

void TSocketPort::open() {
    if (fSocket) return;
    const QString address = fRemoteAddress.trimmed();
    if (address.isEmpty())
        throw TSocketError(QStringLiteral("Cannot open the socket port: no remote address set"));
    bool ok = false;
    const uint port = fRemotePort.trimmed().toUInt(&ok);
    if (!ok || port < 1 || port > 65535)
        throw TSocketError(
            QStringLiteral("Cannot open the socket port: \"%1\" is not a port number from 1 to 65535")
                .arg(fRemotePort));

    fPeerAddress = address;
    fPeerPort = static_cast<quint16>(port);
    auto* socket = new QTcpSocket(this);
    attachSocket(socket);
    socket->connectToHost(fPeerAddress, fPeerPort);
}

void TSocketPort::close() {
    fInput.clear();
    fInputPos = 0;
    fWindow = 0;
    if (!fSocket) return;

    QTcpSocket* socket = fSocket;
    const bool wasUp = fUp;
    releaseSocket();
    if (wasUp) {
        // Let what was already written reach the peer, as closing a socket handle does.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::errorOccurred, socket, &QObject::deleteLater);
        QTimer::singleShot(kLingerTime, socket, &QObject::deleteLater);
        socket->disconnectFromHost();
        emit disconnected();
    } else {
        socket->abort();
        socket->deleteLater();
    }
}

void TSocketPort::putString(const QString& text) {
    putBytes(TWin1252::encode(text));
}

void TSocketPort::putBytes(const QByteArray& bytes) {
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

void TSocketPort::attachSocket(QTcpSocket* socket) {
    fSocket = socket;
    fUp = socket->state() == QAbstractSocket::ConnectedState;
    connect(socket, &QTcpSocket::connected, this, &TSocketPort::onConnected);
    connect(socket, &QTcpSocket::readyRead, this, &TSocketPort::onReadyRead);
    connect(socket, &QTcpSocket::errorOccurred, this, &TSocketPort::onSocketError);
    connect(socket, &QTcpSocket::disconnected, this, [this] { endConnection({}); });
}

void TSocketPort::releaseSocket() {
    fSocket->disconnect(this);
    fSocket = nullptr;
    fUp = false;
}

void TSocketPort::onConnected() {
    fUp = true;
    emit connected();
}

void TSocketPort::onReadyRead() {
    const QByteArray bytes = fSocket->readAll();
    if (bytes.isEmpty()) return;
    fInput += bytes;
    fNewInput = true;
    scheduleDispatch();
}

void TSocketPort::onSocketError() {
    if (!fUp) {
        endConnection(QStringLiteral("Cannot connect to %1: %2").arg(peerText(), fSocket->errorString()));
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
    QTcpSocket* socket = fSocket;
    const bool wasUp = fUp;
    releaseSocket();
    // Not deleted here: the socket may be emitting from deep inside its own code.
    socket->deleteLater();
    if (wasUp) emit disconnected();
    if (!failure.isEmpty()) TErrorReporter::report(failure);
}

void TSocketPort::scheduleDispatch() {
    if (fDispatchQueued) return;
    fDispatchQueued = true;
    QMetaObject::invokeMethod(this, &TSocketPort::dispatchInput, Qt::QueuedConnection);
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
    TErrorReporter::run([this, count] { emit triggerAvail(count); });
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
