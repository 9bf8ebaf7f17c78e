#include "platform/tcp_connection.h"

#include <algorithm>

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QtGlobal>
#include <chrono>

#include "platform/error_reporter.h"
#include "platform/errors.h"

#ifdef Q_OS_WIN
#include <winsock2.h>
#ifdef _MSC_VER
#pragma comment(lib, "ws2_32.lib")
#endif
#else
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

// Thrown when the connection has closed; ends the connection without a report.
class TConnectionClosed : public TSocketError {
public:
    TConnectionClosed() : TSocketError(QStringLiteral("Connection closed")) {}
};

#ifdef Q_OS_WIN
qintptr duplicateSocket(qintptr descriptor) {
    WSAPROTOCOL_INFOW info;
    if (WSADuplicateSocketW(static_cast<SOCKET>(descriptor), GetCurrentProcessId(), &info) != 0) return -1;
    const SOCKET copy = WSASocketW(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &info, 0,
                                   WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    return copy == INVALID_SOCKET ? -1 : static_cast<qintptr>(copy);
}
void shutdownSocket(qintptr descriptor) {
    ::shutdown(static_cast<SOCKET>(descriptor), SD_BOTH);
}
void closeSocket(qintptr descriptor) {
    ::closesocket(static_cast<SOCKET>(descriptor));
}
#else
qintptr duplicateSocket(qintptr descriptor) {
    return ::fcntl(static_cast<int>(descriptor), F_DUPFD_CLOEXEC, 0);
}
void shutdownSocket(qintptr descriptor) {
    ::shutdown(static_cast<int>(descriptor), SHUT_RDWR);
}
void closeSocket(qintptr descriptor) {
    ::close(static_cast<int>(descriptor));
}
#endif

}  // namespace

TTcpConnection::TTcpConnection(qintptr descriptor) : fDescriptor(descriptor) {
    fWakeSocket = duplicateSocket(descriptor);
    if (fWakeSocket == -1) {
        closeSocket(descriptor);
        throw TSocketError(QStringLiteral("Cannot serve an accepted TCP connection: no socket left"));
    }
}

TTcpConnection::~TTcpConnection() {
    // Runs once the connection thread has been joined, or when it never ran.
    if (fDescriptorOwned) closeSocket(fDescriptor);
    if (fWakeSocket != -1) closeSocket(fWakeSocket);
}

void TTcpConnection::serve(const TTcpHandlers& handlers) {
    try {
        open();
        if (handlers.onConnect) handlers.onConnect(*this);
        while (!stopRequested() && connected()) {
            if (handlers.onExecute)
                handlers.onExecute(*this);
            else
                readByte();
        }
    } catch (const TConnectionClosed&) {
        // The peer left or a stop was requested: nothing worth reporting.
    } catch (...) {
        report(handlers, TErrorReporter::currentExceptionText());
    }
    close();
    if (handlers.onDisconnect) {
        try {
            handlers.onDisconnect(*this);
        } catch (...) {
            report(handlers, TErrorReporter::currentExceptionText());
        }
    }
    fSocket.reset();
    fFinished = true;
}

void TTcpConnection::requestStop() {
    {
        std::lock_guard lock(fLock);
        fStopRequested = true;
        if (fWakeSocket != -1) shutdownSocket(fWakeSocket);
    }
    fStopped.notify_all();
}

void TTcpConnection::open() {
    fSocket = std::make_unique<QTcpSocket>();
    if (!fSocket->setSocketDescriptor(fDescriptor))
        throw TSocketError(
            QStringLiteral("Cannot take over an accepted TCP connection: %1").arg(fSocket->errorString()));
    fDescriptorOwned = false;
    fPeerAddress = fSocket->peerAddress();
    fPeerPort = fSocket->peerPort();
}

void TTcpConnection::close() {
    // Our writes always drain, so data still queued means a failed write: drop it.
    if (fSocket && fSocket->bytesToWrite() > 0)
        fSocket->abort();
    else if (fSocket)
        fSocket->close();
    // Qt's descriptor is gone; closing the last duplicate lets the peer see the close.
    std::lock_guard lock(fLock);
    if (fWakeSocket != -1) closeSocket(fWakeSocket);
    fWakeSocket = -1;
}

bool TTcpConnection::socketConnected() const {
    return fSocket && fSocket->state() == QAbstractSocket::ConnectedState;
}

void TTcpConnection::pullPending() {
    // A zero timeout only polls: it takes in what has arrived and notices a close.
    if (fSocket->bytesAvailable() == 0 && socketConnected() && !stopRequested()) fSocket->waitForReadyRead(0);
}

void TTcpConnection::failed() {
    if (stopRequested() || !socketConnected()) throw TConnectionClosed();
    throw TSocketError(QStringLiteral("TCP connection to %1 failed: %2")
                           .arg(fPeerAddress.toString(), fSocket->errorString()));
}

bool TTcpConnection::connected() {
    if (stopRequested() || !fSocket) return false;
    pullPending();
    return fSocket->bytesAvailable() > 0 || socketConnected();
}

bool TTcpConnection::inputBufferEmpty() {
    if (!fSocket) return true;
    pullPending();
    return fSocket->bytesAvailable() == 0;
}

quint8 TTcpConnection::readByte() {
    for (;;) {
        if (stopRequested() || !fSocket) throw TConnectionClosed();
        char byte;
        if (fSocket->bytesAvailable() > 0 && fSocket->getChar(&byte)) return static_cast<quint8>(byte);
        if (!socketConnected()) throw TConnectionClosed();
        fSocket->waitForReadyRead(-1);
    }
}

QChar TTcpConnection::readChar() {
    const quint8 byte = readByte();
    return byte < 0x80 ? QChar(byte) : QChar(QChar::ReplacementCharacter);
}

QString TTcpConnection::readWaiting(qsizetype aLimit) {
    QString text;
    while (text.size() < aLimit && connected() && !inputBufferEmpty()) {
        const QByteArray bytes = fSocket->read(std::min(fSocket->bytesAvailable(), aLimit - text.size()));
        for (const char byte : bytes) {
            const auto code = static_cast<quint8>(byte);
            text += code < 0x80 ? QChar(code) : QChar(QChar::ReplacementCharacter);
        }
    }
    return text;
}

void TTcpConnection::writeLine(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size() + 2);
    for (const char32_t codePoint : text.toUcs4())
        bytes.append(codePoint < 0x80 ? static_cast<char>(codePoint) : '?');
    bytes.append("\r\n");
    write(bytes);
}

void TTcpConnection::write(const QByteArray& bytes) {
    if (stopRequested() || !socketConnected()) throw TConnectionClosed();
    if (fSocket->write(bytes) != bytes.size()) failed();
    while (fSocket->bytesToWrite() > 0)
        if (!fSocket->waitForBytesWritten(-1)) failed();
}

void TTcpConnection::disconnect() {
    close();
}

bool TTcpConnection::waitForInput(int ms) {
    if (!fSocket) return false;
    const QDeadlineTimer deadline(ms);  // negative: never expires
    while (!stopRequested()) {
        if (fSocket->bytesAvailable() > 0) return true;
        if (!socketConnected() || deadline.hasExpired()) return false;
        fSocket->waitForReadyRead(static_cast<int>(deadline.remainingTime()));
    }
    return false;
}

void TTcpConnection::sleep(int ms) {
    std::unique_lock lock(fLock);
    fStopped.wait_for(lock, std::chrono::milliseconds(ms), [this] { return fStopRequested.load(); });
}

void TTcpConnection::report(const TTcpHandlers& handlers, const QString& text) {
    if (!handlers.onException) return;
    try {
        handlers.onException(*this, text);
    } catch (...) {
        qWarning("TCP exception handler failed: %s", qUtf8Printable(TErrorReporter::currentExceptionText()));
    }
}
