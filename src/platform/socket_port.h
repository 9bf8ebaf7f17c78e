#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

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

    explicit TSocketPort(QObject* parent = nullptr);
    ~TSocketPort() override;

    // Take effect at the next open().
    void setRemoteAddress(const QString& address);
    // The text of an edit box; checked by open().
    void setRemotePort(const QString& port);
    QString remoteAddress() const { return fRemoteAddress; }
    QString remotePort() const { return fRemotePort; }

    void setInputBufferSize(int size);
    void setOutputBufferSize(int size);
    int inputBufferSize() const { return fInputBufferSize; }
    int outputBufferSize() const { return fOutputBufferSize; }

    // Starts connecting and returns at once; does nothing when already open.
    // Throws TSocketError when the address or port text is unusable.
    void open();
    // True from open() until the connection fails, is closed by the peer or close() is called.
    bool isOpen() const { return fSocket != nullptr; }
    // Whether the connection is up, not just being set up.
    bool isConnected() const { return fUp; }
    // Sends what was already written, then closes; drops unread input.
    void close();

    // Throw TSocketError when the port is not open or the write does not fit
    // the free output buffer; a refused write sends nothing.
    void putString(const QString& text);
    void putBytes(const QByteArray& bytes);

    // Read what triggerAvail() announced. Throw TSocketError when fewer bytes are waiting.
    quint8 getByte();
    QByteArray getBytes(int count);

  signals:
    // count bytes are waiting (at most the input buffer size). Inside the
    // handler exactly count bytes can be read; any more follow in another
    // emission once the handler has returned.
    void triggerAvail(quint16 count);
    void connected();
    void disconnected();

  private:
    void attachSocket(QTcpSocket* socket);
    void releaseSocket();
    void onConnected();
    void onReadyRead();
    void onSocketError();
    void endConnection(const QString& failure);
    void scheduleDispatch();
    void dispatchInput();
    qsizetype readable() const;
    QString peerText() const;

    QString fRemoteAddress;
    QString fRemotePort;
    int fInputBufferSize = kDefaultBufferSize;
    int fOutputBufferSize = kDefaultBufferSize;

    // The peer of the current connection, for messages; the settings may change meanwhile.
    QString fPeerAddress;
    quint16 fPeerPort = 0;

    QTcpSocket* fSocket = nullptr;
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
};
