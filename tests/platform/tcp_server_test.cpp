/*
 * Exercises TTcpServer, whose handlers (execute, connect, disconnect, exception, refused) run on
 * server threads while the test thread drives clients. The fixture fields are shared with those
 * handlers: the counters are atomics, and the strings and byte arrays are guarded by fLock.
 * start() binds port 0 and returns the port the system chose. The tests cover concurrency, thread
 * and CPU cost, shutdown and stop-listening, seven-bit character and byte handling, handler
 * exceptions, the connection cap, descriptor exhaustion, peer closes and IPv6. The execute handler
 * is called again and again for each connection, so a handler that reads one line or one byte
 * serves a whole stream.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "cpu_time.h"
#include "descriptor_squeeze.h"
#include "fake_client.h"
#include "platform/descriptor_limit.h"
#include "platform/errors.h"
#include "platform/tcp_server.h"
#include "raw_client.h"
#include "wait_until.h"

namespace {

using TClients = std::vector<std::unique_ptr<TFakeClient>>;

// Reads characters up to '\n' and drops the newline. Any '\r' stays in the line.
QString readLine(TTcpConnection& connection) {
    QString line;
    for (QChar c = connection.readChar(); c != u'\n'; c = connection.readChar()) line += c;
    return line;
}

class TcpServerTest : public ::testing::Test {
protected:
    // Answers each line with "echo <line>"; the line "boom" throws instead.
    void serveEcho() {
        // Each call consumes exactly one line. writeLine() ends replies with "\r\n", which is why
        // the expected replies below differ from the "\n"-terminated requests.
        fServer.setOnExecute([](TTcpConnection& connection) {
            const QString line = readLine(connection);
            // The TError reaches the exception handler and ends only this connection, as
            // ExceptionInAHandlerEndsOnlyThatConnection checks.
            if (line == "boom") throw TError("boom from the handler");
            connection.writeLine("echo " + line);
        });
    }

    // Handlers that count the calls and record the exception texts.
    void countHandlers() {
        // The counters are atomics because these handlers run on server threads while the test
        // thread reads them.
        fServer.setOnConnect([this](TTcpConnection&) { ++fConnects; });
        fServer.setOnDisconnect([this](TTcpConnection&) { ++fDisconnects; });
        fServer.setOnException([this](TTcpConnection&, const QString& text) {
            std::lock_guard lock(fLock);
            fExceptions << text;
        });
    }

    // Port 0 lets the system pick a free port. listeningPort() then reports the port that was
    // actually bound.
    quint16 start() {
        fServer.setDefaultPort(0);
        fServer.setActive(true);
        return fServer.listeningPort();
    }

    TClients connectClients(int count, quint16 port) {
        TClients clients;
        for (int i = 0; i < count; ++i) {
            clients.push_back(std::make_unique<TFakeClient>());
            // EXPECT rather than ASSERT, so a failed connect is reported with its index and the
            // remaining clients are still created.
            EXPECT_TRUE(clients.back()->connectTo(port)) << "client " << i;
        }
        return clients;
    }

    // Returns a copy taken under the lock, so the caller can inspect it while handlers keep
    // appending.
    QStringList exceptions() {
        std::lock_guard lock(fLock);
        return fExceptions;
    }

    // Declared before the server, which runs handlers until it is destroyed.
    std::atomic<int> fConnects{0};
    std::atomic<int> fExecutes{0};
    std::atomic<int> fDisconnects{0};
    std::mutex fLock;
    QStringList fExceptions;
    // Written by execute handlers under fLock and read by the test under the same lock.
    QString fChars;
    QByteArray fBytes;
    TTcpServer fServer;
};

TEST_F(TcpServerTest, ServesFiftyConcurrentClientsEachOnItsOwnConnection) {
    serveEcho();
    const quint16 port = start();
    TClients clients = connectClients(50, port);
    // Waiting for all 50 accepts first makes the concurrency claim in the next comment hold.
    ASSERT_TRUE(waitUntil([&] { return fServer.connectionCount() == 50; }));

    // Every connection is open before any is answered, so one served at a time would stall.
    for (size_t i = 0; i < clients.size(); ++i)
        clients[i]->send(QByteArray("client ") + QByteArray::number(i) + "\n");
    // Replies are checked in order, but each client's reply was produced independently of the
    // others.
    for (size_t i = 0; i < clients.size(); ++i) {
        const QByteArray expected = QByteArray("echo client ") + QByteArray::number(i) + "\r\n";
        ASSERT_TRUE(clients[i]->waitForBytes(expected.size())) << "client " << i;
        EXPECT_EQ(clients[i]->received(), expected);
    }
}

// The process's threads, as the system counts them.
int threadCount() {
    // Linux /proc status line "Threads: N". Returns -1 if the file cannot be read or the line is
    // missing.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("Threads:")) return line.mid(8).trimmed().toInt();
    return -1;
}

TEST_F(TcpServerTest, TwoThousandConnectionsAreServedWithoutAThreadEach) {
    constexpr int kClients = 2000;
    // Both ends of every connection are in this process.
    TDescriptorLimit::raiseToHard();
    // Each connection takes one descriptor at each end, plus a margin of 200 for everything else:
    // 2 * 2000 + 200 = 4200.
    if (TDescriptorLimit::soft() < 2 * kClients + 200) GTEST_SKIP() << "the open-files limit is too low";
    serveEcho();
    const quint16 port = start();
    // One connection served first, so whatever the server starts once is counted.
    TRawClient first(port);
    ASSERT_TRUE(first.send("first\n"));
    // 12 is the byte length of "echo first\r\n". The third argument to receive() is the number of
    // bytes to wait for, as at the later call that passes expected.size().
    ASSERT_EQ(first.receive(10000, 0, 12).bytes, "echo first\r\n");
    const int threadsBefore = threadCount();

    // TFakeClient each would make thousands of connections heavy.
    std::vector<std::unique_ptr<TRawClient>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<TRawClient>());
        ASSERT_TRUE(clients.back()->connectTo(port)) << "client " << i;
    }
    for (int i = 0; i < kClients; ++i)
        ASSERT_TRUE(clients[i]->send("client " + QByteArray::number(i) + "\n"));
    // The +1 is the first connection, which is still open.
    ASSERT_TRUE(waitUntil([&] { return fServer.connectionCount() == kClients + 1; }));
    // An unchanged count while 2001 connections are open shows that no thread was started per
    // connection.
    EXPECT_EQ(threadCount(), threadsBefore);
    for (int i = 0; i < kClients; ++i) {
        const QByteArray expected = "echo client " + QByteArray::number(i) + "\r\n";
        ASSERT_EQ(clients[i]->receive(10000, 0, expected.size()).bytes, expected) << "client " << i;
    }
    EXPECT_EQ(threadCount(), threadsBefore);
    // Destroying the clients closes them. deactivate() must then leave no connection counted.
    clients.clear();
    fServer.deactivate();
    EXPECT_EQ(fServer.connectionCount(), 0);
}

TEST_F(TcpServerTest, IdleConnectionsCostNoCpu) {
    fServer.setOnExecute([this](TTcpConnection& connection) {
        ++fExecutes;
        // Each handler blocks for up to 60 s with nothing to read, so every connection stays idle
        // through the measurement.
        if (connection.waitForInput(60000)) connection.readChar();
    });
    const quint16 port = start();
    TClients clients = connectClients(20, port);
    ASSERT_TRUE(waitUntil([&] { return fExecutes == 20; }));

    const auto before = processCpuTime();
    runEventLoop(500ms);
    // Less than 50 ms of CPU over 500 ms (under 10%) means the 20 blocked waits are not polling in
    // a loop.
    EXPECT_LT(processCpuTime() - before, 50ms);
}

TEST_F(TcpServerTest, DeactivateEndsEveryConnectionPromptlyAndFreesThePort) {
    countHandlers();
    fServer.setOnExecute([this](TTcpConnection& connection) {
        // The post-increment spreads the 50 handlers over three blocking kinds: calls 0, 3, 6…
        // block in readChar, calls 1, 4, 7… in a 10 s sleep, and calls 2, 5, 8… in an unbounded
        // waitForInput.
        const int style = fExecutes++ % 3;
        if (style == 0) connection.readChar();
        if (style == 1) connection.sleep(10000);
        if (style == 2) connection.waitForInput(-1);
    });
    const quint16 port = start();
    TClients clients = connectClients(50, port);
    ASSERT_TRUE(waitUntil([&] { return fExecutes == 50; }));

    QElapsedTimer timer;
    timer.start();
    fServer.deactivate();
    // Under one second although some handlers sleep for 10 s, so deactivate() must interrupt every
    // kind of wait rather than wait it out.
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(fServer.connectionCount(), 0);
    EXPECT_EQ(fDisconnects, 50);
    EXPECT_FALSE(fServer.active());
    // Those interrupted waits must not be reported as handler exceptions.
    EXPECT_TRUE(exceptions().isEmpty()) << exceptions().join('\n').toStdString();
    for (auto& client : clients) EXPECT_TRUE(client->waitForDisconnect());

    // Binding the same port again only works if deactivate() released the listening socket.
    fServer.setDefaultPort(port);
    EXPECT_NO_THROW(fServer.setActive(true));
    EXPECT_EQ(fServer.listeningPort(), port);
}

TEST_F(TcpServerTest, StopListeningKeepsServingAcceptedConnections) {
    serveEcho();
    const quint16 port = start();
    TFakeClient accepted;
    ASSERT_TRUE(accepted.connectTo(port));
    ASSERT_TRUE(waitUntil([&] { return fServer.connectionCount() == 1; }));

    // Closes only the listener. active() already reports false while the accepted connection keeps
    // being served.
    fServer.stopListening();
    EXPECT_FALSE(fServer.active());
    TFakeClient refused;
    EXPECT_FALSE(refused.connectTo(port));

    accepted.send("still here\n");
    // 17 is the length of "echo still here\r\n".
    ASSERT_TRUE(accepted.waitForBytes(17));
    EXPECT_EQ(accepted.received(), "echo still here\r\n");
}

TEST_F(TcpServerTest, ReadsSevenBitCharactersAndBytes) {
    struct TByteCase {
        char byte;
        QChar character;
    };
    // readChar() keeps bytes 0x00–0x7F as the same code point and turns any byte of 0x80 or above
    // into the replacement character, while readByte() returns every byte unchanged.
    const std::vector<TByteCase> cases = {
        {'\x41', u'A'},
        {'\x7F', QChar(0x7F)},
        {'\x80', QChar::ReplacementCharacter},
        {'\xE9', QChar::ReplacementCharacter},
        {'\xFF', QChar::ReplacementCharacter},
    };
    QByteArray sent;
    for (const TByteCase& c : cases) sent += c.byte;

    // The client sends the bytes twice: readChar() consumes the first copy and readByte() the
    // second.
    fServer.setOnExecute([this, sent](TTcpConnection& connection) {
        QString readChars;
        for (qsizetype i = 0; i < sent.size(); ++i) readChars += connection.readChar();
        QByteArray readBytes;
        for (qsizetype i = 0; i < sent.size(); ++i) readBytes += static_cast<char>(connection.readByte());
        {
            std::lock_guard lock(fLock);
            fChars = readChars;
            fBytes = readBytes;
        }
        connection.writeLine("done");
    });
    TFakeClient client;
    ASSERT_TRUE(client.connectTo(start()));
    client.send(sent + sent);
    // 6 is the length of "done\r\n". It is written only after fChars and fBytes have been stored,
    // so they are complete here.
    ASSERT_TRUE(client.waitForBytes(6));

    std::lock_guard lock(fLock);
    ASSERT_EQ(fChars.size(), qsizetype(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(fChars[i], cases[i].character) << "byte 0x" << std::hex << int(quint8(cases[i].byte));
    EXPECT_EQ(fBytes, sent);
}

TEST_F(TcpServerTest, WritesSevenBitLinesAndRawBytes) {
    // The explicit length 5 is needed because the literal starts with NUL, which would otherwise
    // end the array at once. The loop then appends 256 KiB that cycle through every byte value.
    QByteArray raw("\x00\xFF\x80\r\x41", 5);
    for (int i = 0; i < 256 * 1024; ++i) raw += static_cast<char>(i);
    fServer.setOnExecute([raw](TTcpConnection& connection) {
        // "é" is outside seven bits, so it goes out as '?'.
        connection.writeLine(QStringLiteral("A\u00E9"));
        // An empty line still sends "\r\n".
        connection.writeLine(QString());
        // The surrogate pair becomes a single '?', giving "x?y".
        connection.writeLine(QStringLiteral("x\U0001F600y"));  // one character, two UTF-16 units
        // write() sends raw bytes unchanged, including NUL, 0xFF and a bare '\r'.
        connection.write(raw);
        // Nothing after the writes may push their bytes out.
        connection.sleep(60000);
    });
    TFakeClient client;
    ASSERT_TRUE(client.connectTo(start()));

    // The four writes produce "A?\r\n", "\r\n" and "x?y\r\n", followed by the raw bytes.
    const QByteArray expected = QByteArray("A?\r\n\r\nx?y\r\n") + raw;
    ASSERT_TRUE(client.waitForBytes(expected.size()));
    EXPECT_EQ(client.received(), expected);
}

TEST_F(TcpServerTest, ExceptionInAHandlerEndsOnlyThatConnection) {
    countHandlers();
    serveEcho();
    const quint16 port = start();
    TFakeClient failing, other;
    ASSERT_TRUE(failing.connectTo(port));
    ASSERT_TRUE(other.connectTo(port));

    failing.send("boom\n");
    EXPECT_TRUE(failing.waitForDisconnect());
    // The failing connection still gets its disconnect handler call.
    ASSERT_TRUE(waitUntil([&] { return fDisconnects == 1; }));
    EXPECT_EQ(exceptions(), QStringList{"boom from the handler"});

    other.send("fine\n");
    ASSERT_TRUE(other.waitForBytes(11));
    EXPECT_EQ(other.received(), "echo fine\r\n");
    EXPECT_TRUE(fServer.active());
    // Only the other connection remains, and the server keeps listening.
    EXPECT_EQ(fServer.connectionCount(), 1);
}

TEST_F(TcpServerTest, HandlerDisconnectClosesAtOnceAfterWhatWasWritten) {
    countHandlers();
    // This runs in the connect handler, not the execute handler.
    fServer.setOnConnect([](TTcpConnection& connection) {
        // Waits for the client first, which would otherwise find the connection gone already.
        connection.readChar();
        connection.writeLine("bye");
        connection.disconnect();
        // Held until the stop, so only disconnect() can have closed it.
        connection.sleep(60000);
    });
    TFakeClient client;
    ASSERT_TRUE(client.connectTo(start()));
    client.send("x");

    // The handler is still asleep for 60 s here, so the close seen by the client comes from
    // disconnect().
    EXPECT_TRUE(client.waitForDisconnect());
    // "bye\r\n" was sent before the close, so written data is not dropped by disconnect().
    EXPECT_EQ(client.received(), "bye\r\n");
    // Stopping interrupts the sleep. A disconnect count of one means the explicit disconnect() and
    // the stop do not both count.
    fServer.deactivate();
    EXPECT_EQ(fDisconnects, 1);
    EXPECT_TRUE(exceptions().isEmpty()) << exceptions().join('\n').toStdString();
}

TEST_F(TcpServerTest, PortInUseThrowsAndStaysInactive) {
    QTcpServer occupier;
    // Port 0 gives a bound port that the server then asks for and cannot get.
    ASSERT_TRUE(occupier.listen(QHostAddress::AnyIPv4, 0));
    fServer.setDefaultPort(occupier.serverPort());

    try {
        fServer.setActive(true);
        FAIL() << "no TSocketError";
    } catch (const TSocketError& error) {
        // The error text must include the port number that was refused.
        EXPECT_TRUE(error.text().contains(QString::number(occupier.serverPort()))) << error.what();
    }
    EXPECT_FALSE(fServer.active());
    // A failed activation leaves no port reported.
    EXPECT_EQ(fServer.listeningPort(), 0);
}

// A pass as the listeners make it: block until input, wait the pass time, take what came.
class TcpPassTest : public TcpServerTest {
protected:
    // The length of each pass's wait after the first input.
    static constexpr int kPassMs = 200;

    void servePasses() {
        fServer.setOnExecute([this](TTcpConnection& connection) {
            // False means no input will come, so the pass ends without counting.
            if (!connection.waitForInput(-1)) return;
            ++fExecutes;
            connection.sleep(kPassMs);
            // Everything that arrived during the sleep is taken as one request. An empty read
            // sends no reply.
            const QString request = connection.readWaiting();
            if (!request.isEmpty()) connection.writeLine("reply to " + request);
        });
    }
};

TEST_F(TcpPassTest, PiecesWithinThePassTimeAreOneRequest) {
    servePasses();
    TFakeClient client;
    ASSERT_TRUE(client.connectTo(start()));
    client.send("first ");
    // The second piece arrives while the pass waits.
    ASSERT_TRUE(waitUntil([&] { return fExecutes == 1; }));
    client.send("second");

    // 23 is the length of "reply to first second\r\n".
    ASSERT_TRUE(client.waitForBytes(23));
    // Waiting two more pass lengths lets any extra reply show up in received().
    runEventLoop(2 * std::chrono::milliseconds(kPassMs));
    EXPECT_EQ(client.received(), "reply to first second\r\n");
}

TEST_F(TcpPassTest, HalfClosedPeerGetsTheWholeReplyThenTheConnectionEnds) {
    countHandlers();
    servePasses();
    TFakeClient client;
    ASSERT_TRUE(client.connectTo(start()));
    client.send("status?");
    // Shuts only the client's sending side. The server must still deliver its reply before ending
    // the connection.
    client.halfClose();

    // 18 is the length of "reply to status?\r\n".
    ASSERT_TRUE(client.waitForBytes(18));
    EXPECT_EQ(client.received(), "reply to status?\r\n");
    EXPECT_TRUE(client.waitForDisconnect());
    ASSERT_TRUE(waitUntil([&] { return fDisconnects == 1; }));
    EXPECT_TRUE(exceptions().isEmpty()) << exceptions().join('\n').toStdString();
}

TEST_F(TcpPassTest, ALargeReplyToAHalfClosedPeerArrivesWhole) {
    // An 8 MiB reply is far larger than one write, so the whole reply must be flushed to a peer
    // that has already half-closed.
    const QByteArray reply(8 * 1024 * 1024, 'r');
    fServer.setOnExecute([&reply](TTcpConnection& connection) {
        if (connection.waitForInput(-1) && !connection.readWaiting().isEmpty()) connection.write(reply);
    });
    TFakeClient client;
    ASSERT_TRUE(client.connectTo(start()));
    client.send("x");
    client.halfClose();

    // The longer 20 s timeout allows for the size of the transfer.
    ASSERT_TRUE(client.waitForBytes(reply.size(), 20s));
    EXPECT_EQ(client.received(), reply);
    EXPECT_TRUE(client.waitForDisconnect());
}

TEST_F(TcpServerTest, RefusesConnectionsBeyondTheCapWithOneWarningAndServesAgainOnceSomeClose) {
    serveEcho();
    // The cap is reached by the two served clients, so the next three are refused.
    fServer.setMaxConnections(2);
    fServer.setOnRefused([this](const QString& text) {
        std::lock_guard lock(fLock);
        fExceptions << text;
    });
    const quint16 port = start();
    TClients served = connectClients(2, port);
    ASSERT_TRUE(waitUntil([&] { return fServer.connectionCount() == 2; }));

    // Accepted and closed at once: the client may never see the connection up.
    for (int i = 0; i < 3; ++i) {
        TFakeClient refused;
        // The result is ignored because the connect may succeed or fail before the server closes
        // it.
        refused.connectTo(port);
        EXPECT_TRUE(refused.waitForDisconnect()) << "client " << i;
    }
    // Three refusals produce a single refused-handler call.
    EXPECT_EQ(exceptions().size(), 1);
    EXPECT_TRUE(exceptions().value(0).contains("too many connections"))
        << exceptions().value(0).toStdString();
    // A refusal does not disturb connections already being served.
    EXPECT_EQ(served[1]->askLine("still served\n"), "echo still served\r\n");

    served[0]->close();
    // Once one served client closes, the count falls below the cap again.
    ASSERT_TRUE(waitUntil([&] { return fServer.connectionCount() == 1; }));
    TFakeClient later;
    ASSERT_TRUE(later.connectTo(port));
    EXPECT_EQ(later.askLine("back\n"), "echo back\r\n");
    // Still one warning: the later client was accepted, not refused.
    EXPECT_EQ(exceptions().size(), 1);
}

// Out of descriptors, each waiting client is still taken off the queue and closed,
// rather than left there to wake the accepting thread again and again.
TEST_F(TcpServerTest, WithoutADescriptorLeftWaitingClientsAreClosedAndNothingSpins) {
    serveEcho();
    const quint16 port = start();
    // A plain IPv4 loopback address for the port, used by the raw sockets below.
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<int> waiting;
    // The sockets are created before the squeeze, because afterwards no descriptor is free for
    // them.
    for (int i = 0; i < 5; ++i) waiting.push_back(::socket(AF_INET, SOCK_STREAM, 0));
    {
        TDescriptorSqueeze squeeze;
        ASSERT_TRUE(TDescriptorSqueeze::exhausted());
        for (const int client : waiting)
            ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        for (const int client : waiting) {
            pollfd fd = {client, POLLIN, 0};
            char byte = 0;
            // Readable with recv() returning 0 or -1 means the server took the connection off the
            // queue and closed it.
            EXPECT_TRUE(::poll(&fd, 1, 5000) == 1 && ::recv(client, &byte, 1, 0) <= 0);
        }
        // Less than 50 ms of CPU in 500 ms shows the accepting thread is not woken again and
        // again.
        const auto before = processCpuTime();
        runEventLoop(500ms);
        EXPECT_LT(processCpuTime() - before, 50ms);
    }
    // With the squeeze over, a new client is served normally.
    for (const int client : waiting) ::close(client);
    TFakeClient later;
    ASSERT_TRUE(later.connectTo(port));
    EXPECT_EQ(later.askLine("back\n"), "echo back\r\n");
}

// One peer-close scenario. PrintTo() is used by googletest to show it in failure messages.
struct TPeerCloseCase {
    std::string style;    // how the handler waits for input
    QByteArray sent;      // what the peer sends before it closes
    bool closeAfterRead;  // close once the handler has read it all, so the close finds it blocked
};

void PrintTo(const TPeerCloseCase& c, std::ostream* out) {
    *out << c.style << " sent \"" << c.sent.toStdString() << "\" close "
         << (c.closeAfterRead ? "after read" : "at once");
}

// Each way a handler may wait notices the peer's close, after reading what it sent.
class TcpPeerCloseTest : public TcpServerTest, public ::testing::WithParamInterface<TPeerCloseCase> {};

TEST_P(TcpPeerCloseTest, PeerClosingEndsTheConnectionQuietly) {
    const TPeerCloseCase& param = GetParam();
    countHandlers();
    // The style is captured by copy, so the handler does not refer back to GetParam().
    fServer.setOnExecute([this, style = param.style](TTcpConnection& connection) {
        // Never reads. Only the server itself can notice the close.
        if (style == "sleepOnly") return connection.sleep(5);
        if (style == "waitForInput" && !connection.waitForInput(60000)) return;
        // Sleeps instead of blocking when nothing is buffered. Otherwise it falls through to
        // readByte().
        if (style == "inputBufferEmpty" && connection.inputBufferEmpty()) return connection.sleep(5);
        // One byte per call, so "bye" takes three calls.
        const char byte = static_cast<char>(connection.readByte());
        std::lock_guard lock(fLock);
        fBytes += byte;
    });
    TFakeClient client;
    ASSERT_TRUE(client.connectTo(start()));
    ASSERT_TRUE(waitUntil([&] { return fConnects == 1; }));

    client.send(param.sent);
    // Waiting until every byte has been read makes the close arrive while the handler is blocked
    // in its next wait.
    if (param.closeAfterRead) {
        ASSERT_TRUE(waitUntil([&] {
            std::lock_guard lock(fLock);
            return fBytes == param.sent;
        }));
    }
    client.close();
    // The close must end the connection on its own, with one disconnect and no exception.
    ASSERT_TRUE(waitUntil([&] { return fServer.connectionCount() == 0; }));
    EXPECT_EQ(fDisconnects, 1);
    EXPECT_TRUE(exceptions().isEmpty()) << exceptions().join('\n').toStdString();
    std::lock_guard lock(fLock);
    EXPECT_EQ(fBytes, param.sent);
}

INSTANTIATE_TEST_SUITE_P(WaitStyles, TcpPeerCloseTest,
                         ::testing::Values(TPeerCloseCase{"readByte", "bye", false},
                                           TPeerCloseCase{"readByte", "bye", true},
                                           TPeerCloseCase{"waitForInput", "bye", false},
                                           TPeerCloseCase{"waitForInput", "bye", true},
                                           TPeerCloseCase{"inputBufferEmpty", "bye", false},
                                           TPeerCloseCase{"sleepOnly", "", false}),
                         [](const ::testing::TestParamInfo<TPeerCloseCase>& info) {
                             // Style plus close timing is unique across the six cases, for example
                             // readByte_CloseWhileBlocked.
                             return info.param.style +
                                    (info.param.closeAfterRead ? "_CloseWhileBlocked" : "_CloseAtOnce");
                         });

TEST_F(TcpServerTest, ListensOnIPv6OnlyWhenAsked) {
    QTcpServer probe;
    // Skips where the IPv6 loopback cannot be bound at all.
    if (!probe.listen(QHostAddress::LocalHostIPv6, 0)) GTEST_SKIP() << "no IPv6 loopback";
    probe.close();

    for (const bool ipv6 : {false, true}) {
        // Clears the previous iteration's listener. In the first iteration the server is not
        // active yet.
        fServer.deactivate();
        fServer.setListenIPv6(ipv6);
        const quint16 port = start();
        TFakeClient v4, v6;
        EXPECT_TRUE(v4.connectTo(port)) << "ipv6 " << ipv6;
        // IPv4 always connects. IPv6 connects only when setListenIPv6(true) was set.
        EXPECT_EQ(v6.connectTo(port, QStringLiteral("::1")), ipv6);
    }
}

}  // namespace
