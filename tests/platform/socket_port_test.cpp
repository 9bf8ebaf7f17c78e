/*
 * Tests TSocketPort in client mode against TFakeServer and in server mode against TFakeClient. The
 * port announces input through triggerAvail with a byte count, which the handler drains with
 * getByte or getBytes. Text written with putString goes out as Windows-1252, and writes issued
 * before the connection is up are held and sent once it is. Failures of the socket and exceptions
 * from handlers are reported through the recorded dialogs. Sending on a closed port and giving a
 * bad port number throw TSocketError. In server mode the port serves one client at a time and
 * keeps listening after that client leaves.
 */
#include "platform/socket_port.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <memory>
#include <vector>

#include "fake_client.h"
#include "fake_server.h"
#include "platform/errors.h"
#include "recording_dialogs.h"
#include "wait_until.h"

namespace {

// Records every triggerAvail() by reading exactly the announced bytes, one at a time.
void recordInput(TSocketPort& port, QByteArray& input, std::vector<quint16>& counts) {
    QObject::connect(&port, &TSocketPort::triggerAvail, [&port, &input, &counts](quint16 count) {
        counts.push_back(count);
        for (int i = 0; i < count; ++i) input += static_cast<char>(port.getByte());
        // getByte throws once nothing is left, so this check fails whenever more bytes were
        // waiting than the count announced.
        EXPECT_THROW(port.getByte(), TSocketError) << "more than the announced " << count << " bytes";
    });
}

class SocketPortTest : public ::testing::Test {
protected:
    // The port number is given as decimal text, which open parses.
    void openTo(quint16 port) {
        fPort.setRemoteAddress(QStringLiteral("127.0.0.1"));
        fPort.setRemotePort(QString::number(port));
        fPort.open();
    }

    static QStringList errors() { return TRecordingDialogs::instance().errors(); }

    TFakeServer fServer;
    // Members are destroyed in reverse order, so fPort goes before fServer.
    TSocketPort fPort;
    std::vector<quint16> fCounts;
    QByteArray fInput;
};

TEST_F(SocketPortTest, WritesIssuedWhileConnectingArriveOnceUpAsWin1252) {
    struct Case {
        QString text;
        QByteArray bytes;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("\x0bMSH|^~\\&|LAB\r\x1c\r"), QByteArray("\x0bMSH|^~\\&|LAB\r\x1c\r")},
        {QStringLiteral("é€"), QByteArray("\xE9\x80")},
        {QStringLiteral("a\u03A9b"), QByteArray("a?b")},
    };
    openTo(fServer.listen());
    ASSERT_TRUE(fPort.isOpen());
    // Right after open the connection is still being set up, so the writes below are held until it
    // is up.
    ASSERT_FALSE(fPort.isConnected()) << "the writes below must be issued before the connection is up";

    QByteArray expected;
    // Control and framing bytes pass through unchanged; é and € become the Windows-1252 bytes E9
    // and 80; Ω, which that code page lacks, becomes '?'.
    for (const Case& c : cases) {
        fPort.putString(c.text);
        fPort.open();  // already open: must not start a second connection
        expected += c.bytes;
    }

    ASSERT_TRUE(fServer.waitForBytes(expected.size()));
    EXPECT_EQ(fServer.received(), expected);
    // Only one connection was made, despite the repeated open calls.
    EXPECT_EQ(fServer.connectionCount(), 1);
    EXPECT_TRUE(fPort.isConnected());
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
}

TEST_F(SocketPortTest, WriteThatDoesNotFitTheFreeOutputBufferIsRefusedWhole) {
    struct Case {
        int bufferSize;
        bool fits;
    };
    // A 20000-byte write cannot fit a 4096-byte output buffer and is refused; with 65000 bytes it
    // fits.
    for (const Case c : {Case{4096, false}, Case{65000, true}}) {
        SCOPED_TRACE(c.bufferSize);
        TFakeServer server;
        TSocketPort port;
        port.setOutputBufferSize(c.bufferSize);
        port.setRemoteAddress(QStringLiteral("127.0.0.1"));
        port.setRemotePort(QString::number(server.listen()));
        port.open();

        QByteArray big(20000, '\0');
        // Byte values cycle through 0 to 250, so a lost or reordered chunk shows in the
        // comparison.
        for (int i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i % 251);
        if (c.fits) {
            port.putBytes(big);
        } else {
            try {
                port.putBytes(big);
                ADD_FAILURE() << "no error";
            } catch (const TSocketError& error) {
                // The error names both the size of the write and the size of the buffer.
                EXPECT_TRUE(error.text().contains(QStringLiteral("20000"))) << error.what();
                EXPECT_TRUE(error.text().contains(QStringLiteral("4096"))) << error.what();
            }
        }
        // TCP keeps the order: once the marker is in, anything sent before it is too.
        port.putBytes("END");
        // When the write is refused, none of its bytes arrive, only the marker.
        const QByteArray expected = (c.fits ? big : QByteArray()) + "END";
        ASSERT_TRUE(server.waitForBytes(expected.size()));
        EXPECT_EQ(server.received(), expected);
    }
}

TEST_F(SocketPortTest, BytesStillWaitingToBeWrittenShrinkTheFreeOutputBuffer) {
    openTo(fServer.listen());
    // Still connecting, so every write stays in the output buffer.
    ASSERT_FALSE(fPort.isConnected());
    fPort.putBytes(QByteArray(3000, 'a'));
    // With 3000 bytes waiting, 1097 more are refused while 1096 are accepted, which fits a free
    // space of 4096 minus 3000.
    EXPECT_THROW(fPort.putBytes(QByteArray(1097, 'b')), TSocketError);
    fPort.putBytes(QByteArray(1096, 'c'));
    // An empty write is accepted and adds nothing to what arrives.
    fPort.putBytes(QByteArray());

    const QByteArray expected = QByteArray(3000, 'a') + QByteArray(1096, 'c');
    ASSERT_TRUE(fServer.waitForBytes(expected.size()));
    EXPECT_EQ(fServer.received(), expected);
}

TEST_F(SocketPortTest, TriggerAvailHandsOverExactlyTheAnnouncedBytes) {
    QByteArray large(1000, '\0');
    for (int i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i % 256);
    struct Case {
        int inputBufferSize;
        QByteArray sent;
    };
    const std::vector<Case> cases = {
        {4096, QByteArray("\x0b"
                          "A\x00"
                          "B\x1c\r\xE9",
                          7)},
        {100, large},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inputBufferSize);
        TFakeServer server;
        TSocketPort port;
        std::vector<quint16> counts;
        QByteArray input;
        recordInput(port, input, counts);
        port.setInputBufferSize(c.inputBufferSize);
        port.setRemoteAddress(QStringLiteral("127.0.0.1"));
        port.setRemotePort(QString::number(server.listen()));
        port.open();
        ASSERT_TRUE(server.waitForConnections(1));

        server.send(c.sent);
        ASSERT_TRUE(waitUntil([&] { return input.size() >= c.sent.size(); })) << input.size();
        EXPECT_EQ(input, c.sent);
        // No announcement may exceed the input buffer size.
        for (quint16 count : counts) EXPECT_LE(count, c.inputBufferSize);
        // The rounded-up quotient: 1000 over 100 gives 10, and 7 over 4096 gives 1.
        EXPECT_GE(static_cast<int>(counts.size()),
                  (c.sent.size() + c.inputBufferSize - 1) / c.inputBufferSize);
    }
}

TEST_F(SocketPortTest, ErrorInTheHandlerIsReportedAndLaterInputStillArrives) {
    int calls = 0;
    // The handler reads before throwing, so the first chunk is already in fInput when the error is
    // reported.
    QObject::connect(&fPort, &TSocketPort::triggerAvail, [&](quint16 count) {
        fInput += fPort.getBytes(count);
        if (++calls == 1) throw TSocketError(QStringLiteral("handler failed"));
    });
    openTo(fServer.listen());
    ASSERT_TRUE(fServer.waitForConnections(1));

    fServer.send("first");
    ASSERT_TRUE(waitUntil([&] { return fInput == "first"; })) << fInput.constData();
    // The port catches the exception and shows its text as a dialog instead of letting it escape.
    EXPECT_EQ(errors(), QStringList{QStringLiteral("handler failed")});
    fServer.send("second");
    // Input arriving after the failed call still reaches the handler.
    EXPECT_TRUE(waitUntil([&] { return fInput == "firstsecond"; })) << fInput.constData();
}

TEST_F(SocketPortTest, APeerThatResetsIsReportedAsAnError) {
    openTo(fServer.listen());
    ASSERT_TRUE(fServer.waitForConnections(1));
    ASSERT_TRUE(waitUntil([&] { return fPort.isConnected(); }));

    fServer.resetConnection(0);
    // A reset by the peer closes the port and produces exactly one error whose text mentions
    // "reset".
    ASSERT_TRUE(waitUntil([&] { return !fPort.isOpen(); }));
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors()[0].contains("reset")) << errors()[0].toStdString();
}

TEST_F(SocketPortTest, AFloodingPeerIsHeldBackWhileTheInputStaysBounded) {
    qsizetype mostWaiting = 0;
    QObject::connect(&fPort, &TSocketPort::triggerAvail, [&](quint16 count) {
        // inputWaiting is the number of bytes the port holds, sampled at each announcement.
        mostWaiting = std::max(mostWaiting, fPort.inputWaiting());
        fInput += fPort.getBytes(count);
    });
    openTo(fServer.listen());
    ASSERT_TRUE(fServer.waitForConnections(1));

    // 64 MiB, far more than the port may hold, so it has to stop reading and leave the rest to TCP
    // flow control.
    QByteArray flood(64 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < flood.size(); ++i) flood[i] = static_cast<char>(i % 251);
    fServer.send(flood);
    // Held back: most of it still waits on the sending side while the port works through its input.
    ASSERT_TRUE(waitUntil([&] { return fInput.size() > 0; }));
    // More than half the flood still waiting on the server side shows that the port is not taking
    // input faster than its handler consumes it.
    EXPECT_GT(fServer.bytesToWrite(), flood.size() / 2);

    ASSERT_TRUE(waitUntil([&] { return fInput.size() == flood.size(); }, 60s)) << fInput.size();
    EXPECT_TRUE(fInput == flood);
    // The bytes held at any announcement never exceed kInputHoldLimit.
    EXPECT_LE(mostWaiting, TSocketPort::kInputHoldLimit);
}

TEST_F(SocketPortTest, RefusedConnectionIsReportedOnceAndTheNextOpenRetries) {
    // Listening and then stopping gives a port number nothing listens on, so the connect is
    // refused.
    const quint16 deadPort = fServer.listen();
    fServer.stop();
    openTo(deadPort);
    ASSERT_TRUE(waitUntil([&] { return !fPort.isOpen(); }));
    runEventLoop(100ms);  // a second report would come right after the first

    ASSERT_EQ(errors().size(), 1) << errors().join('\n').toStdString();
    const QString error = errors().first();
    // The error names the address and port and says the connection was refused.
    EXPECT_TRUE(error.contains(QStringLiteral("127.0.0.1:%1").arg(deadPort))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("refused"), Qt::CaseInsensitive)) << error.toStdString();
    // After the failure the port is closed, so a write throws instead of being held.
    EXPECT_THROW(fPort.putString(QStringLiteral("lost")), TSocketError);

    TFakeServer live;
    openTo(live.listen());
    fPort.putString(QStringLiteral("retry"));
    ASSERT_TRUE(live.waitForBytes(5));
    EXPECT_EQ(live.received(), "retry");
    // The successful retry adds no error, so the refusal was reported once only.
    EXPECT_EQ(errors().size(), 1);
}

TEST_F(SocketPortTest, PeerClosingEndsTheConnectionQuietlyAndReopenWorks) {
    int connects = 0;
    int disconnects = 0;
    QObject::connect(&fPort, &TSocketPort::connected, [&] { ++connects; });
    QObject::connect(&fPort, &TSocketPort::disconnected, [&] { ++disconnects; });
    recordInput(fPort, fInput, fCounts);
    openTo(fServer.listen());
    ASSERT_TRUE(fServer.waitForConnections(1));
    ASSERT_TRUE(waitUntil([&] { return connects == 1; }));

    fServer.send("bye");
    fServer.closeConnection(0);
    // The peer's close closes the port, emits disconnected once and shows no error dialog.
    ASSERT_TRUE(waitUntil([&] { return !fPort.isOpen(); }));
    EXPECT_EQ(disconnects, 1);
    // Bytes the peer sent just before closing must still reach the handler.
    EXPECT_TRUE(waitUntil([&] { return fInput == "bye"; })) << "input sent right before the close is lost";
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();

    // Reopening with the same settings makes a new connection, the fake server's second, which is
    // index 1; the write issued right after open arrives on it.
    fPort.open();
    fPort.putString(QStringLiteral("again"));
    ASSERT_TRUE(fServer.waitForConnections(2));
    ASSERT_TRUE(fServer.waitForBytes(5, 1));
    EXPECT_EQ(fServer.received(1), "again");
    EXPECT_EQ(connects, 2);
}

TEST_F(SocketPortTest, CloseEndsTheConnectionAndReopenConnectsAfresh) {
    int disconnects = 0;
    QObject::connect(&fPort, &TSocketPort::disconnected, [&] { ++disconnects; });
    openTo(fServer.listen());
    ASSERT_TRUE(waitUntil([&] { return fPort.isConnected(); }));

    fPort.putString(QStringLiteral("last"));
    // close emits disconnected at once, and "last", written just before, still reaches the server.
    fPort.close();
    EXPECT_FALSE(fPort.isOpen());
    EXPECT_EQ(disconnects, 1);
    // After close, a write throws.
    EXPECT_THROW(fPort.putString(QStringLiteral("late")), TSocketError);
    ASSERT_TRUE(fServer.waitForBytes(4));
    EXPECT_EQ(fServer.received(), "last");

    fPort.open();
    fPort.putString(QStringLiteral("next"));
    ASSERT_TRUE(fServer.waitForBytes(4, 1));
    EXPECT_EQ(fServer.received(1), "next");
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
}

TEST_F(SocketPortTest, OpenRefusesPortTextsThatAreNoPortNumber) {
    // open refuses text that is not a number, a number above 65535, zero, empty text and digits
    // followed by letters, and the port stays closed.
    for (const char* text : {"abc", "70000", "0", "", "12ab"}) {
        SCOPED_TRACE(text);
        fPort.setRemoteAddress(QStringLiteral("127.0.0.1"));
        fPort.setRemotePort(QString::fromLatin1(text));
        EXPECT_THROW(fPort.open(), TSocketError);
        EXPECT_FALSE(fPort.isOpen());
        EXPECT_THROW(fPort.putString(QStringLiteral("x")), TSocketError);
    }
}

// Server mode: the port listens and the middleware connects to it.
class SocketPortServerTest : public ::testing::Test {
protected:
    // Events are appended in order, so the tests can check the sequence of connected, accepted and
    // disconnected.
    SocketPortServerTest() {
        fPort.setServerMode(true);
        QObject::connect(&fPort, &TSocketPort::connected, [this] { fEvents << QStringLiteral("connected"); });
        QObject::connect(&fPort, &TSocketPort::disconnected,
                         [this] { fEvents << QStringLiteral("disconnected"); });
        QObject::connect(&fPort, &TSocketPort::accepted, [this](const QHostAddress& address) {
            fEvents << QStringLiteral("accepted ") + address.toString();
        });
    }

    quint16 listen() {
        // Local port "0" lets the system pick a free port, which listeningPort reports after open.
        fPort.setLocalPort(QStringLiteral("0"));
        fPort.open();
        return fPort.listeningPort();
    }

    std::unique_ptr<TFakeClient> connectClient(quint16 port) {
        auto client = std::make_unique<TFakeClient>();
        // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(client->connectTo(port));
        return client;
    }

    static QStringList errors() { return TRecordingDialogs::instance().errors(); }

    TSocketPort fPort;
    QStringList fEvents;
};

TEST_F(SocketPortServerTest, TheFirstClientIsServedAndOneConnectingMeanwhileIsClosedUnanswered) {
    QByteArray input;
    std::vector<quint16> counts;
    recordInput(fPort, input, counts);
    const quint16 port = listen();
    ASSERT_NE(port, 0);
    EXPECT_TRUE(fPort.isOpen());
    EXPECT_FALSE(fPort.isConnected());
    // In server mode open emits connected as soon as listening starts, though isConnected stays
    // false until a client arrives.
    EXPECT_EQ(fEvents, QStringList{QStringLiteral("connected")});

    auto first = connectClient(port);
    ASSERT_TRUE(waitUntil([&] { return fPort.isConnected(); }));
    TFakeClient second;
    second.connectTo(port);  // may already be closed again by the time it would report
    EXPECT_TRUE(second.waitForDisconnect()) << "a second client must not be left hanging";

    // Seven bytes on the wire: "$,13," is five bytes, é becomes E9, and the newline adds one more.
    fPort.putString(QStringLiteral("$,13,\u00e9\n"));
    ASSERT_TRUE(first->waitForBytes(7));
    EXPECT_EQ(first->received(), QByteArray("$,13,\xE9\n"));
    first->send("hello");
    EXPECT_TRUE(waitUntil([&] { return input == "hello"; })) << input.constData();
    EXPECT_TRUE(second.received().isEmpty());
    // Only one accepted event, so the second client was never reported.
    EXPECT_EQ(fEvents, (QStringList{QStringLiteral("connected"), QStringLiteral("accepted 127.0.0.1")}));
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
}

TEST_F(SocketPortServerTest, OnceTheClientHasGoneTheNextOneIsServed) {
    const quint16 port = listen();
    auto first = connectClient(port);
    ASSERT_TRUE(waitUntil([&] { return fPort.isConnected(); }));
    first->close();
    // The client leaving ends the connection, but the port keeps listening.
    ASSERT_TRUE(waitUntil([&] { return !fPort.isConnected(); }));
    EXPECT_THROW(fPort.putString(QStringLiteral("nobody")), TSocketError);
    EXPECT_TRUE(fPort.isOpen()) << "the port must go on listening";

    auto next = connectClient(port);
    ASSERT_TRUE(waitUntil([&] { return fPort.isConnected(); }));
    fPort.putString(QStringLiteral("next"));
    ASSERT_TRUE(next->waitForBytes(4));
    EXPECT_EQ(next->received(), "next");
    // Server mode emits connected once, at open; the client leaving adds disconnected before the
    // next client's accepted.
    EXPECT_EQ(fEvents, (QStringList{QStringLiteral("connected"), QStringLiteral("accepted 127.0.0.1"),
                                    QStringLiteral("disconnected"), QStringLiteral("accepted 127.0.0.1")}));
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
}

TEST_F(SocketPortServerTest, CloseDeliversWhatWasWrittenEndsTheClientAndFreesThePort) {
    const quint16 port = listen();
    auto client = connectClient(port);
    ASSERT_TRUE(waitUntil([&] { return fPort.isConnected(); }));
    fPort.putString(QStringLiteral("last"));
    fPort.close();
    EXPECT_FALSE(fPort.isOpen());
    // listeningPort reports 0 once the port is closed.
    EXPECT_EQ(fPort.listeningPort(), 0);
    EXPECT_TRUE(client->waitForDisconnect());
    EXPECT_EQ(client->received(), "last");
    EXPECT_EQ(fEvents.count(QStringLiteral("disconnected")), 1);

    TFakeClient late;
    EXPECT_FALSE(late.connectTo(port)) << "still listening after close";
    // Listening again on the same number, now free.
    fPort.setLocalPort(QString::number(port));
    fPort.open();
    EXPECT_EQ(fPort.listeningPort(), port);
    auto again = connectClient(port);
    EXPECT_TRUE(waitUntil([&] { return fPort.isConnected(); }));
}

TEST_F(SocketPortServerTest, SendingWithNobodyConnectedIsRefusedNamingThePort) {
    const quint16 port = listen();
    try {
        fPort.putString(QStringLiteral("x"));
        ADD_FAILURE() << "no error";
    } catch (const TSocketError& error) {
        // The whole message is compared, port number included.
        EXPECT_EQ(error.text(), QStringLiteral("Cannot send: no client is connected to port %1").arg(port));
    }
}

TEST_F(SocketPortServerTest, APortThatCannotBeListenedOnIsRefused) {
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::AnyIPv4, 0));
    // A port already held by another listener, text that is not a number, a number above 65535,
    // and empty text.
    for (const QString& text :
         {QString::number(taken.serverPort()), QStringLiteral("abc"), QStringLiteral("70000"), QString()}) {
        SCOPED_TRACE(text.toStdString());
        fPort.setLocalPort(text);
        EXPECT_THROW(fPort.open(), TSocketError);
        EXPECT_FALSE(fPort.isOpen());
    }
    // No event is emitted when listening fails.
    EXPECT_TRUE(fEvents.isEmpty());
}

TEST_F(SocketPortServerTest, FlushDropsInputNotReadYet) {
    bool flushed = false;
    QByteArray input;
    QObject::connect(&fPort, &TSocketPort::triggerAvail, [&](quint16 count) {
        if (!flushed) {
            flushed = true;
            // flush, called inside the handler, discards the announced bytes without reading them.
            fPort.flush();
            return;
        }
        input += fPort.getBytes(count);
    });
    auto client = connectClient(listen());
    ASSERT_TRUE(waitUntil([&] { return fPort.isConnected(); }));
    client->send("dropped");
    ASSERT_TRUE(waitUntil([&] { return flushed; }));
    runEventLoop(100ms);  // dropped input would be announced again right away
    client->send("k");
    // Only "k" arrives, so none of "dropped" survived the flush.
    EXPECT_TRUE(waitUntil([&] { return input == "k"; })) << input.constData();
}

}  // namespace
