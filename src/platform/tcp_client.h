#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class QTcpSocket;

// A blocking TCP client for the thread that owns it: connect, write byte by
// byte, disconnect. Every failure raises TSocketError with the host and port.
class TTcpClient {
public:
    TTcpClient(const QString& host, int port);
    // Disconnects.
    ~TTcpClient();
    TTcpClient(const TTcpClient&) = delete;
    TTcpClient& operator=(const TTcpClient&) = delete;

    QString host() const { return fHost; }
    int port() const { return fPort; }
    // The address to connect from, as typed; empty lets the system choose. Checked by connect().
    void setLocalAddress(const QString& address) { fLocalAddress = address; }
    QString localAddress() const { return fLocalAddress; }
    // How long connect() may take, name lookup included.
    void setConnectTimeout(int ms) { fConnectTimeout = ms; }
    int connectTimeout() const { return fConnectTimeout; }

    void connect();
    bool connected() const;
    // One write of one byte; returns once the byte is handed to the system.
    void writeByte(quint8 byte);
    // One write of the bytes; returns once they are handed to the system.
    void write(const QByteArray& bytes);
    // Ends the connection with a reset (RST) instead of an orderly close.
    void reset();
    // Safe to call when not connected.
    void disconnect();

private:
    [[noreturn]] void failed(const QString& what);

    QString fHost;
    int fPort;
    QString fLocalAddress;
    int fConnectTimeout = 5000;
    std::unique_ptr<QTcpSocket> fSocket;
};
