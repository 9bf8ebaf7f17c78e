#pragma once

#include <QByteArray>
#include <QChar>
#include <QHostAddress>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class TFiber;
class TTcpConnection;

// What a server runs for each accepted connection, on that connection's fiber.
struct TTcpHandlers {
    std::function<void(TTcpConnection&)> onConnect;
    std::function<void(TTcpConnection&)> onExecute;
    std::function<void(TTcpConnection&)> onDisconnect;
    std::function<void(TTcpConnection&, const QString&)> onException;
};

// One accepted connection as its handlers see it: the system's socket itself,
// with no event loop. Used on the connection's own fiber only, where a wait
// suspends the fiber; the server may ask it to stop from its thread.
//
// Characters are 7-bit: bytes 0x80-0xFF read as U+FFFD, and characters above
// 0x7F are written as '?'. Reads on a connection whose input has ended, and
// writes on one that is closed or reset, throw TSocketError. A peer that only
// shut down its sending side (half-close) can still be written to.
class TTcpConnection {
public:
    ~TTcpConnection();
    TTcpConnection(const TTcpConnection&) = delete;
    TTcpConnection& operator=(const TTcpConnection&) = delete;

    // False once the peer has closed (or half-closed) and every byte it sent has
    // been read, after a reset, after disconnect(), and once a stop is requested.
    bool connected();
    // True when no byte can be read without waiting.
    bool inputBufferEmpty();
    // Block until a byte arrives.
    QChar readChar();
    // Every character that has arrived, without waiting for more, up to aLimit
    // (readLimit() when negative): what one pass of a handler takes as one message.
    QString readWaiting(qsizetype aLimit = -1);
    // Bounds one pass's message, so a peer that never stops sending can't take all memory.
    static constexpr qsizetype kReadLimit = 4 * 1024 * 1024;
    static void setReadLimit(qsizetype aBytes);
    static qsizetype readLimit();
    // The same as bytes, as they came.
    QByteArray readWaitingBytes(qsizetype aLimit = -1);
    quint8 readByte();
    // Stands between the handlers' writes and the socket, to play a device that
    // misbehaves; it sends with writeDirect(). Set on the connection's thread.
    using TWriteStage = std::function<void(TTcpConnection&, const QByteArray&)>;
    void setWriteStage(TWriteStage stage) { fWriteStage = std::move(stage); }

    // Appends CR LF; every byte is handed to the system before it returns.
    void writeLine(const QString& text);
    // Through the write stage, when there is one.
    void write(const QByteArray& bytes);
    void writeDirect(const QByteArray& bytes);
    void disconnect();
    // Small writes leave at once instead of being gathered with the next.
    void setNoDelay();
    // Ends the connection with a reset (RST) at once; unsent bytes are dropped.
    // Throws what a write on a closed connection throws, so the handler ends.
    [[noreturn]] void reset();
    // Blocks until a byte can be read, the input ends, ms pass (ms < 0: no limit)
    // or a stop is requested; true when a byte can be read. Costs nothing while it waits.
    bool waitForInput(int ms);
    // A pause that a stop request ends at once.
    void sleep(int ms);
    // For a relay: blocks until a byte can be read here (1), aOther is readable (2), both (3),
    // the input here ends (1) or a stop is requested (0).
    int waitForInputOr(int aOther);
    // Half-close: the peer reads the end, and can still send.
    void closeSending();
    // Whether the input ended with a reset rather than an orderly close.
    bool inputReset() const { return fInputReset; }
    QHostAddress peerAddress() const { return fPeerAddress; }
    quint16 peerPort() const { return fPeerPort; }
    bool stopRequested() const { return fStopRequested; }

private:
    friend class TTcpServer;

    // Takes ownership of an accepted, non-blocking descriptor.
    explicit TTcpConnection(int descriptor);

    // Runs the handlers on the calling fiber until the connection ends, then
    // closes the descriptor.
    void serve(const TTcpHandlers& handlers);
    // Safe from any thread: wakes every blocking call on the connection.
    void requestStop();

    // Takes in what has arrived, waiting up to ms (ms < 0: no limit) for the first
    // byte; true when a byte is buffered.
    bool fill(int ms);
    qsizetype buffered() const { return fInput.size() - fInputPos; }
    void shutdown();
    void closeDescriptor();
    void report(const TTcpHandlers& handlers, const QString& text);

    // Guarded by fLock where another thread may shut it down; closed on the connection's thread.
    int fDescriptor;
    QHostAddress fPeerAddress;
    quint16 fPeerPort = 0;
    std::atomic<bool> fStopRequested{false};
    // Read from the socket, not yet taken by the handler; fInputPos is where reading goes on.
    QByteArray fInput;
    qsizetype fInputPos = 0;
    // The peer will send nothing more: it closed, half-closed or reset.
    bool fInputEnded = false;
    bool fInputReset = false;
    // Closed by disconnect() or a failed write.
    bool fClosed = false;

    TWriteStage fWriteStage;

    std::mutex fLock;
    // The fiber serving it, to wake its pauses; guarded by fLock.
    std::shared_ptr<TFiber> fFiber;
};
