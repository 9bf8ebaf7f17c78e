#include "platform/tcp_connection.h"

#include <QDeadlineTimer>
#include <algorithm>

#include "platform/error_reporter.h"
#include "platform/errors.h"
#include "platform/fiber.h"
#include "platform/native_socket.h"

namespace {

// How much one read takes from the system at most.
constexpr qsizetype kChunk = 64 * 1024;

// Thrown when the connection has closed; ends the connection without a report.
class TConnectionClosed : public TSocketError {
public:
    TConnectionClosed() : TSocketError(QStringLiteral("Connection closed")) {}
};

QChar sevenBit(quint8 byte) {
    return byte < 0x80 ? QChar(byte) : QChar(QChar::ReplacementCharacter);
}

}  // namespace

TTcpConnection::TTcpConnection(int descriptor) : fDescriptor(descriptor) {
    fPeerAddress = TNativeSocket::peerAddress(descriptor, fPeerPort);
}

TTcpConnection::~TTcpConnection() {
    closeDescriptor();
}

void TTcpConnection::serve(const TTcpHandlers& handlers) {
    {
        std::lock_guard lock(fLock);
        fFiber = TFiber::current()->shared_from_this();
    }
    try {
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
    // The peer sees the close before the disconnect handler runs.
    closeDescriptor();
    if (handlers.onDisconnect) {
        try {
            handlers.onDisconnect(*this);
        } catch (...) {
            report(handlers, TErrorReporter::currentExceptionText());
        }
    }
}

void TTcpConnection::requestStop() {
    {
        std::lock_guard lock(fLock);
        fStopRequested = true;
        // Wakes a wait on the socket; the descriptor stays open until its own fiber closes it.
        if (fDescriptor != TNativeSocket::kNone) TNativeSocket::shutdownBoth(fDescriptor);
        // And a pause.
        if (fFiber) fFiber->wake();
    }
}

void TTcpConnection::shutdown() {
    fClosed = true;
    std::lock_guard lock(fLock);
    if (fDescriptor != TNativeSocket::kNone) TNativeSocket::shutdownBoth(fDescriptor);
}

void TTcpConnection::closeDescriptor() {
    std::lock_guard lock(fLock);
    TNativeSocket::close(fDescriptor);
    fDescriptor = TNativeSocket::kNone;
}

bool TTcpConnection::fill(int ms) {
    if (buffered() > 0) return true;
    fInput.clear();
    fInputPos = 0;
    const QDeadlineTimer deadline(ms);  // negative: never expires
    // Read on the stack, kept at the size that came: a poll that finds nothing costs no
    // allocation, and an idle connection holds no chunk.
    char chunk[kChunk];
    while (!fInputEnded && !fClosed && !stopRequested()) {
        qsizetype count = 0;
        const TNativeSocket::TResult result = TNativeSocket::receive(fDescriptor, chunk, kChunk, count);
        if (result == TNativeSocket::TResult::Done) {
            fInput = QByteArray(chunk, count);
            return true;
        }
        if (result != TNativeSocket::TResult::WouldBlock) {
            // An orderly close and a reset alike: the peer sends nothing more.
            fInputEnded = true;
            fInputReset = result == TNativeSocket::TResult::Broken;
        } else if (deadline.hasExpired() ||
                   !TNativeSocket::waitFor(fDescriptor, false, static_cast<int>(deadline.remainingTime()))) {
            return false;
        }
    }
    return false;
}

bool TTcpConnection::connected() {
    if (stopRequested() || fClosed) return false;
    return fill(0) || !fInputEnded;
}

bool TTcpConnection::inputBufferEmpty() {
    return !fill(0);
}

quint8 TTcpConnection::readByte() {
    if (!fill(-1)) throw TConnectionClosed();
    return static_cast<quint8>(fInput.at(fInputPos++));
}

QChar TTcpConnection::readChar() {
    return sevenBit(readByte());
}

namespace {

std::atomic<qsizetype> gReadLimit{TTcpConnection::kReadLimit};

}  // namespace

void TTcpConnection::setReadLimit(qsizetype aBytes) {
    gReadLimit = std::max<qsizetype>(1, aBytes);
}

qsizetype TTcpConnection::readLimit() {
    return gReadLimit;
}

QString TTcpConnection::readWaiting(qsizetype aLimit) {
    if (aLimit < 0) aLimit = readLimit();
    QString text;
    while (text.size() < aLimit && !stopRequested() && fill(0)) {
        const qsizetype count = std::min(buffered(), aLimit - text.size());
        const qsizetype start = text.size();
        text.resize(start + count);
        QChar* out = text.data() + start;
        const char* in = fInput.constData() + fInputPos;
        for (qsizetype i = 0; i < count; ++i) out[i] = sevenBit(static_cast<quint8>(in[i]));
        fInputPos += count;
    }
    return text;
}

QByteArray TTcpConnection::readWaitingBytes(qsizetype aLimit) {
    if (aLimit < 0) aLimit = readLimit();
    // What an earlier read left first, then from the socket through a chunk on the stack into
    // the message: a flood is not copied into the input buffer on its way, and a small message
    // costs one allocation of its own size.
    const qsizetype left = std::min(buffered(), aLimit);
    QByteArray bytes(fInput.constData() + fInputPos, left);
    fInputPos += left;
    char chunk[kChunk];
    while (bytes.size() < aLimit && !fInputEnded && !fClosed && !stopRequested()) {
        qsizetype count = 0;
        const TNativeSocket::TResult result =
            TNativeSocket::receive(fDescriptor, chunk, std::min(kChunk, aLimit - bytes.size()), count);
        if (result == TNativeSocket::TResult::Done) {
            bytes.append(chunk, count);
        } else if (result == TNativeSocket::TResult::WouldBlock) {
            break;
        } else {
            // An orderly close and a reset alike: the peer sends nothing more.
            fInputEnded = true;
            fInputReset = result == TNativeSocket::TResult::Broken;
        }
    }
    return bytes;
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
    if (fWriteStage)
        fWriteStage(*this, bytes);
    else
        writeDirect(bytes);
}

void TTcpConnection::writeDirect(const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        if (stopRequested() || fClosed) throw TConnectionClosed();
        qsizetype count = 0;
        switch (TNativeSocket::send(fDescriptor, bytes.constData() + done, bytes.size() - done, count)) {
            case TNativeSocket::TResult::Done:
                done += count;
                break;
            case TNativeSocket::TResult::WouldBlock:
                TNativeSocket::waitFor(fDescriptor, true, -1);
                break;
            case TNativeSocket::TResult::Ended:
                // Reset or fully closed by the peer: like any peer leaving, not worth a report.
                shutdown();
                throw TConnectionClosed();
            case TNativeSocket::TResult::Broken: {
                const QString reason = TNativeSocket::lastErrorText();
                shutdown();
                throw TSocketError(
                    QStringLiteral("TCP connection to %1 failed: %2").arg(fPeerAddress.toString(), reason));
            }
        }
    }
}

void TTcpConnection::disconnect() {
    shutdown();
}

void TTcpConnection::setNoDelay() {
    std::lock_guard lock(fLock);
    if (fDescriptor != TNativeSocket::kNone) TNativeSocket::setNoDelay(fDescriptor);
}

void TTcpConnection::reset() {
    fClosed = true;
    {
        std::lock_guard lock(fLock);
        if (fDescriptor != TNativeSocket::kNone) TNativeSocket::resetOnClose(fDescriptor);
    }
    closeDescriptor();
    throw TConnectionClosed();
}

bool TTcpConnection::waitForInput(int ms) {
    return fill(ms);
}

int TTcpConnection::waitForInputOr(int aOther) {
    while (!stopRequested()) {
        if (buffered() > 0 || fInputEnded || fClosed) return 1;
        const int ready = TNativeSocket::waitForEither(fDescriptor, aOther, -1);
        // Readable here: a byte, the end of the input, or a stop's shutdown.
        const bool here = (ready & 1) && (fill(0) || fInputEnded);
        if (ready & 2) return here ? 3 : 2;
        if (here) return 1;
    }
    return 0;
}

void TTcpConnection::closeSending() {
    std::lock_guard lock(fLock);
    if (fDescriptor != TNativeSocket::kNone) TNativeSocket::shutdownSending(fDescriptor);
}

void TTcpConnection::sleep(int ms) {
    // A stop asked for after this look wakes the fiber (requestStop).
    if (!stopRequested()) TFiber::sleep(ms);
}

void TTcpConnection::report(const TTcpHandlers& handlers, const QString& text) {
    if (!handlers.onException) return;
    try {
        handlers.onException(*this, text);
    } catch (...) {
        qWarning("TCP exception handler failed: %s", qUtf8Printable(TErrorReporter::currentExceptionText()));
    }
}
