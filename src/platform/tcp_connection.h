#pragma once

#include <QByteArray>
#include <QChar>
#include <QHostAddress>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QTcpSocket;
class TTcpConnection;

// What a server runs for each accepted connection, on that connection's thread.
struct TTcpHandlers {
    std::function<void(TTcpConnection&)> onConnect;
    std::function<void(TTcpConnection&)> onExecute;
    std::function<void(TTcpConnection&)> onDisconnect;
    std::function<void(TTcpConnection&, const QString&)> onException;
};

// One accepted connection as its handlers see it. Used on the connection's own
// thread only; the server may ask it to stop from its thread.
//
// Characters are 7-bit: bytes 0x80-0xFF read as U+FFFD, and characters above
// 0x7F are written as '?'. Reads and writes on a connection that has closed, by
// the peer or by a stop request, throw TSocketError.
class TTcpConnection {
public:
    ~TTcpConnection();
    TTcpConnection(const TTcpConnection&) = delete;
    TTcpConnection& operator=(const TTcpConnection&) = delete;

    // False once the peer has closed and every byte it sent has been read, after
    // disconnect(), and once a stop is requested.
    bool connected();
    // True when no byte can be read without waiting.
    bool inputBufferEmpty();
    // Block until a byte arrives.
    QChar readChar();
    // Every character that has arrived, without waiting for more, up to aLimit:
    // what one pass of a handler takes as one message.
    QString readWaiting(qsizetype aLimit = kReadLimit);
    // Bounds one pass's message, so a peer that never stops sending can't take all memory.
    static constexpr qsizetype kReadLimit = 4 * 1024 * 1024;
    quint8 readByte();
    // Appends CR LF; every byte is handed to the system before it returns.
    void writeLine(const QString& text);
    void write(const QByteArray& bytes);
    void disconnect();
    // Blocks until a byte can be read, ms pass (ms < 0: no limit) or a stop is
    // requested; true when a byte can be read.
    bool waitForInput(int ms);
    // A pause that a stop request ends at once.
    void sleep(int ms);
    QHostAddress peerAddress() const { return fPeerAddress; }
    quint16 peerPort() const { return fPeerPort; }
    bool stopRequested() const { return fStopRequested; }

private:
    friend class TTcpServer;

    // Takes ownership of an accepted descriptor. Throws TSocketError (having
    // closed the descriptor) when it cannot be made wakeable.
    explicit TTcpConnection(qintptr descriptor);

    // Runs the handlers on the calling thread until the connection ends.
    void serve(const TTcpHandlers& handlers);
    // Safe from any thread: wakes every blocking call on the connection.
    void requestStop();
    bool finished() const { return fFinished; }

    void open();
    void close();
    bool socketConnected() const;
    void pullPending();
    [[noreturn]] void failed();
    void report(const TTcpHandlers& handlers, const QString& text);

    qintptr fDescriptor;
    bool fDescriptorOwned = true;
    std::unique_ptr<QTcpSocket> fSocket;
    QHostAddress fPeerAddress;
    quint16 fPeerPort = 0;
    std::atomic<bool> fStopRequested{false};
    std::atomic<bool> fFinished{false};

    // Guards fWakeSocket and the stop flag for sleep().
    std::mutex fLock;
    std::condition_variable fStopped;
    // Our own duplicate of the descriptor: Qt may close its descriptor at any
    // time on the connection thread, and the number could then be reused by an
    // unrelated socket. Shutting down the duplicate wakes the original.
    qintptr fWakeSocket = -1;
};
