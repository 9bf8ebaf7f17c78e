#include "fake_client.h"

#include <QHostAddress>

#include "wait_until.h"

TFakeClient::TFakeClient() {
    QObject::connect(&fSocket, &QTcpSocket::readyRead, [this] { fReceived += fSocket.readAll(); });
}

bool TFakeClient::connectTo(quint16 port, const QString& host) {
    fSocket.connectToHost(QHostAddress(host), port);
    return waitUntil([this] {
               return fSocket.state() == QAbstractSocket::ConnectedState ||
                      fSocket.state() == QAbstractSocket::UnconnectedState;
           }) &&
           isConnected();
}

void TFakeClient::send(const QByteArray& bytes) {
    fSocket.write(bytes);
    fSocket.flush();
}

QByteArray TFakeClient::takeReceived() {
    QByteArray bytes = fReceived;
    fReceived.clear();
    return bytes;
}

bool TFakeClient::waitForBytes(qsizetype count, std::chrono::milliseconds deadline) {
    return waitUntil([this, count] { return fReceived.size() >= count; }, deadline);
}

bool TFakeClient::waitForDisconnect(std::chrono::milliseconds deadline) {
    return waitUntil([this] { return !isConnected(); }, deadline);
}

bool TFakeClient::isConnected() const {
    return fSocket.state() == QAbstractSocket::ConnectedState;
}

void TFakeClient::close() {
    fSocket.abort();
}
