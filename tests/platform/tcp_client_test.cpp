/*
 * Checks TTcpClient against an in-process TFakeServer: bytes written one at a time arrive in order
 * over a single connection, disconnect() may be called twice, connect failures raise TSocketError
 * whose text names host, port and reason, and writing before connect() raises too. connectError()
 * turns one connect attempt into the error text, or "connected", so each failure case is a single
 * string comparison.
 */
#include <gtest/gtest.h>

#include <QTcpServer>

#include "fake_client.h"
#include "fake_server.h"
#include "platform/errors.h"
#include "platform/tcp_client.h"

namespace {

// Returns the TSocketError text of a failed connect, or "connected" on success; it also checks
// that a failed connect leaves the client disconnected. The 3000 ms timeout caps how long each
// attempt may take.
QString connectError(const QString& host, int port) {
    TTcpClient client(host, port);
    client.setConnectTimeout(3000);
    try {
        client.connect();
    } catch (const TSocketError& error) {
        EXPECT_FALSE(client.connected());
        return error.text();
    }
    return QStringLiteral("connected");
}

TEST(TcpClientTest, WritesEachByteInOrderAndDisconnects) {
    TFakeServer middleware;
    const quint16 port = middleware.listen();
    const QByteArray bytes = QByteArray::fromHex("A0A2000200FF0D0A");
    {
        TTcpClient client(QStringLiteral("127.0.0.1"), port);
        client.connect();
        ASSERT_TRUE(client.connected());
        for (const char byte : bytes) client.writeByte(static_cast<quint8>(byte));
        client.disconnect();
        EXPECT_FALSE(client.connected());
        client.disconnect();  // a second time does nothing
    }
    // The client has already gone out of scope here, so the server sees everything that was
    // written before the disconnect.
    ASSERT_TRUE(middleware.waitForBytes(bytes.size()));
    EXPECT_EQ(middleware.received(), bytes);
    // A count of one shows that all eight separate writeByte() calls used the same connection.
    EXPECT_EQ(middleware.connectionCount(), 1);
}

TEST(TcpClientTest, ConnectFailuresNameTheTargetAndTheReason) {
    // Nobody listens on a port that freeTcpPort() returns, so the reason must be "Connection
    // refused".
    const quint16 port = freeTcpPort();
    EXPECT_EQ(connectError("127.0.0.1", port),
              QStringLiteral("Cannot connect to 127.0.0.1:%1: Connection refused").arg(port));
    // For port 0 only the prefix is fixed, because the reason text comes from the system.
    EXPECT_TRUE(connectError("127.0.0.1", 0).startsWith("Cannot connect to 127.0.0.1:0: "));
    // 70000 is above 65535, so the client rejects it with its own reason rather than the system's.
    EXPECT_EQ(connectError("127.0.0.1", 70000), "Cannot connect to 127.0.0.1:70000: not a TCP port");
    EXPECT_TRUE(connectError("no-such-host.invalid", 4567)
                    .startsWith("Cannot connect to no-such-host.invalid:4567: "));
}

TEST(TcpClientTest, WritingWithoutAConnectionRaises) {
    TTcpClient client(QStringLiteral("127.0.0.1"), freeTcpPort());
    EXPECT_THROW(client.writeByte(0xA0), TSocketError);
}

}  // namespace
