#pragma once

#include <QByteArray>
#include <QtGlobal>

// A blocking loopback client on the system's socket, light enough to open thousands.
class TRawClient {
public:
    // receiveBuffer > 0 keeps the window small, so a slow reader really holds the sender back.
    explicit TRawClient(int receiveBuffer = 0);
    explicit TRawClient(quint16 port);
    ~TRawClient();
    TRawClient(const TRawClient&) = delete;
    TRawClient& operator=(const TRawClient&) = delete;

    bool connectTo(quint16 port);
    bool send(const QByteArray& bytes);

    struct TReceived {
        QByteArray bytes;
        bool closed = false;
        bool reset = false;
    };
    // What arrives until the peer closes, ms pass without a byte or, with until > 0, that
    // many bytes came; with bytesPerSecond, read no faster than that.
    TReceived receive(int ms, qsizetype bytesPerSecond = 0, qsizetype until = 0);

private:
    int fDescriptor;
};
