#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <functional>

class QTcpServer;
class QTcpSocket;

// An event-driven TCP port for the UI thread, in the manner of a serial port
// component: whole messages go out as 8-bit strings, and incoming bytes are
// announced by triggerAvail() and read from inside its handler.
//
// As a client, open() starts connecting and returns at once; writes issued
// meanwhile go out once the connection is up. A failure to connect is
// reported through TErrorReporter and leaves the port closed, so the next
// open() tries again.
class TSocketPort : public QObject {
    Q_OBJECT

public:
    static constexpr int kDefaultBufferSize = 4096;
    // Received bytes held for the handler at most (or the input buffer size when
    // larger); beyond it the port stops reading, so TCP holds a flooding peer back.
    static constexpr qsizetype kInputHoldLimit = 4 * 1024 * 1024;

    explicit TSocketPort(QObject* parent = nullptr);
    ~TSocketPort() override;

    // Take effect at the next open().
    void setRemoteAddress(const QString& address);
    // The text of an edit box; checked by open().
    void setRemotePort(const QString& port);
    QString remoteAddress() const { return fRemoteAddress; }
    QString remotePort() const { return fRemotePort; }
    // The peer of the current or last connection, for the traffic lines; empty, 0: none yet.
    QString peerAddress() const { return fPeerAddress; }
    quint16 peerPort() const { return fPeerPort; }

    // The address a client connects from, or a server listens on, as the text of
    // an edit box; empty for any. Checked by open(), and takes effect there.
    void setLocalAddress(const QString& address) { fLocalAddress = address; }
    QString localAddress() const { return fLocalAddress; }
    // The local address of the current connection or listener, as it was set at
    // open(); null for any.
    QHostAddress boundAddress() const { return fBoundAddress; }

    // Takes effect at the next open().
    void setServerMode(bool on) { fServerMode = on; }
    bool serverMode() const { return fServerMode; }
    // Server mode: the port to listen on, as the text of an edit box; "0" lets the system choose.
    void setLocalPort(const QString& port) { fLocalPort = port; }
    QString localPort() const { return fLocalPort; }
    // Server mode: the port listened on; 0 when not listening.
    quint16 listeningPort() const;

    // Where the port's own failures go (a refused connection, a lost one, an error that
    // escapes the data-available handler); TErrorReporter unless set, which cannot tell
    // whose port it was.
    void setOnFailure(std::function<void(const QString&)> onFailure) { fOnFailure = std::move(onFailure); }

    void setInputBufferSize(int size);
    void setOutputBufferSize(int size);
    int inputBufferSize() const { return fInputBufferSize; }
    int outputBufferSize() const { return fOutputBufferSize; }

    // Starts connecting and returns at once; does nothing when already open.
    // Throws TSocketError when the address or port text is unusable. In server
    // mode, starts listening, and throws TSocketError when it cannot.
    void open();
    // Client mode: true from open() until the connection fails, is closed by the
    // peer or close() is called. Server mode: true while listening.
    bool isOpen() const { return fSocket != nullptr || fServer != nullptr; }
    // Whether a connection is up, not just being set up.
    bool isConnected() const { return fUp; }
    // Sends what was already written, then closes; drops unread input. In server
    // mode also stops listening.
    void close();
    // Ends the connection with a reset (RST) at once; unsent output is dropped.
    void reset();
    // Ends the connection in order once what was written has gone; a server keeps listening.
    void closeConnection();
    // Small writes on the current connection leave at once instead of being gathered.
    void setNoDelay();
    // Drops the input not read yet. Written output is handed to the system as it
    // is written (a client connection: once it is up), so none is held here.
    void flush();

    // Throw TSocketError when the port is not open or the write does not fit
    // the free output buffer; a refused write sends nothing.
    void putString(const QString& text);
    void putBytes(const QByteArray& bytes);

    // Read what triggerAvail() announced. Throw TSocketError when fewer bytes are waiting.
    quint8 getByte();
    QByteArray getBytes(int count);
    // Received bytes not read yet.
    qsizetype inputWaiting() const { return fInput.size() - fInputPos; }

signals:
    // count bytes are waiting (at most the input buffer size). Inside the
    // handler exactly count bytes can be read; any more follow in another
    // emission once the handler has returned.
    void triggerAvail(quint16 count);
    // Client mode: the connection is up. Server mode: the port is listening.
    void connected();
    // Client mode: the connection has ended. Server mode: the client has gone, or
    // the port was closed.
    void disconnected();
    // Server mode: a client connected and is now the one served.
    void accepted(const QHostAddress& address);

private:
    void openServer();
    void onNewConnection();
    void attachSocket(QTcpSocket* socket);
    void releaseSocket();
    // Keeps a second descriptor of the connection, which tells a reset from an orderly close.
    void watchSocket();
    bool endedByReset() const;
    QString resetText() const;
    qsizetype inputRoom() const;
    void onConnected();
    void onReadyRead();
    void onSocketError();
    void endConnection(const QString& failure);
    void scheduleDispatch();
    void dispatchInput();
    qsizetype readable() const;
    QString peerText() const;
    void reportFailure(const QString& failure);

    QString fRemoteAddress;
    QString fRemotePort;
    bool fServerMode = false;
    QString fLocalAddress;
    QHostAddress fBoundAddress;
    QString fLocalPort;
    int fInputBufferSize = kDefaultBufferSize;
    int fOutputBufferSize = kDefaultBufferSize;

    // The peer of the current connection, for messages; the settings may change meanwhile.
    QString fPeerAddress;
    quint16 fPeerPort = 0;

    QTcpServer* fServer = nullptr;
    QTcpSocket* fSocket = nullptr;
    int fWatch = -1;
    bool fUp = false;

    // Received bytes not yet read; fInputPos is where reading goes on.
    QByteArray fInput;
    qsizetype fInputPos = 0;
    // While a triggerAvail() handler runs: how many of the announced bytes are left.
    qsizetype fWindow = 0;
    // Bytes read by the running handler.
    qsizetype fTaken = 0;
    bool fDispatching = false;
    bool fDispatchQueued = false;
    bool fNewInput = false;
    std::function<void(const QString&)> fOnFailure;
};
