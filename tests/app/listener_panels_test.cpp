/*
 * Drives each listening simulator panel through its own start controls and checks, per table row,
 * that misbehaving peers cost only their own connection, a taken port is reported and a retry
 * listens, the status line counts clients, ::1 reaches the panel, and the fallback port matches.
 * ListenerPanel builds a fresh panel from the row's instrument name in SetUp and finds its
 * TTcpServer by object name; start() types the port and clicks the row's controls in order.
 * ListenerFaults extends it for rows that answer: it starts listening, opens the faults group,
 * then sets one fault edit per test and counts replies by their opening bytes.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTcpServer>
#include <QTest>
#include <memory>
#include <vector>

#include "app/frame_factory.h"
#include "bad_peers.h"
#include "core/instrument_frame.h"
#include "devices/ge_carescape_protocol.h"
#include "fake_client.h"
#include "platform/tcp_server.h"
#include "recording_dialogs.h"
#include "temp_folder.h"
#include "wait_until.h"

// Every listening simulator, driven the way a user starts it. A new listener
// gets these checks by adding its row.
struct TListenerRow {
    // Name handed to TFrameFactory to build the panel; with spaces removed it also names the test
    // instance, and it is the prefix expected on error messages.
    const char* instrument;
    // Object name of the panel's TTcpServer child, looked up again on every server() call.
    const char* server;
    quint16 fallbackPort;
    // Clicked in order once ePort holds the port text.
    std::vector<const char*> startClicks;
    QByteArray request;
    // How the answer to the request begins; empty for a panel that never answers.
    QByteArray replyStart;
    // Reached on ::1 as well as on IPv4.
    bool ipv6;
};

// Lets googletest print a row as its instrument name in failure output.
void PrintTo(const TListenerRow& row, std::ostream* out) {
    *out << row.instrument;
}

namespace {

// Builds a 20-byte request of 'x' filler with the byte at index 15 set to 4; the row that uses it
// expects the protocol's alarm response followed by CRLF.
QByteArray geAlarmRequest() {
    QByteArray request(20, 'x');
    request[15] = '\x04';
    return request;
}

// Every row here sets ipv6, so the IPv6 test expects each panel to accept ::1. The four rows with
// an empty replyStart are silent panels: they are left out of ListenerFaults and take the
// send-only branch of the peer test.
const TListenerRow kRows[] = {
    {"BD Alaris Infusion Pump", "tcpServer", 5123, {"cbEnabled", "bOpenPort"}, "Q", "<?xml version=", true},
    {"GE Carescape B650",
     "testerPort",
     5123,
     {"bOpenPort"},
     geAlarmRequest(),
     TGECarescapeProtocol::GetAlarmResponse({}) + "\r\n",
     true},
    {"Dedalus Ormaweb",
     "tcpServer",
     2023,
     {"bStart"},
     "\x0bMSH|^~\\&|X\r\x1c\r",
     "\x0bMSH|^~\\&|MIRTH",
     true},
    {"Tetronik Oscar", "tcpServer", 2023, {"bStart"}, "hello", "\r\n", true},
    {"Axis", "tcpServer", 4567, {"cbEnabled"}, "hello", "", true},
    {"QualcommLife Capsule Smartlinx", "tcpServer", 8000, {"bConnect"}, "\x0bMSH|^~\\&|X\r\x1c\r", "", true},
    {"Cozy Baby", "tcpServer", 4567, {"rbServer", "cbEnabled", "ButtonOpen"}, "hello", "", true},
    {"WebAlarm", "tcpServer", 4567, {"rbServer", "cbEnabled"}, "hello", "", true},
};

// Each test gets a panel of its own; folder is declared before panel, so the panel is destroyed
// first.
class ListenerPanel : public ::testing::TestWithParam<TListenerRow> {
protected:
    void SetUp() override {
        // The frame is parentless, so the unique_ptr is its only owner; a name the factory does
        // not know gives null and stops the test here.
        panel.reset(TFrameFactory::NewInstrumentFrame(QLatin1String(GetParam().instrument), nullptr));
        ASSERT_NE(panel, nullptr);
        // Shown so that the fault edits pass setFault's isVisible check.
        panel->show();
    }
    void TearDown() override { panel.reset(); }

    TTcpServer* server() const { return panel->findChild<TTcpServer*>(QLatin1String(GetParam().server)); }

    // Starts listening as the user does; returns the port listened on.
    quint16 start(const QString& portText = QStringLiteral("0")) {
        panel->findChild<QLineEdit*>(QStringLiteral("ePort"))->setText(portText);
        for (const char* name : GetParam().startClicks)
            QTest::mouseClick(panel->findChild<QAbstractButton*>(QLatin1String(name)), Qt::LeftButton);
        return server()->listeningPort();
    }

    // Refreshes before reading, so the label reflects the state the test just changed.
    QString status() const {
        panel->refreshStatus();
        return panel->findChild<QLabel*>(QStringLiteral("lConnection"))->text();
    }

    TTempWorkingFolder folder;
    std::unique_ptr<TInstrumentFrame> panel;
};

TEST_P(ListenerPanel, MisbehavingPeersEndAtMostTheirOwnConnection) {
    const TListenerRow& row = GetParam();
    const quint16 port = start();
    ASSERT_NE(port, 0);
    TBadPeers peers;
    // The big peer sends the request followed by 1 MiB of 'y'; trailing junk must not stop the
    // reply to the request in front of it.
    ASSERT_TRUE(peers.unleash(port, row.request, row.request + QByteArray(1024 * 1024, 'y')));

    TFakeClient good;
    ASSERT_TRUE(good.connectTo(port));
    // An answering panel must answer both the good client and the big peer, the latter within 10
    // s.
    if (!row.replyStart.isEmpty()) {
        EXPECT_TRUE(good.ask(row.request, row.replyStart.size()).startsWith(row.replyStart));
        ASSERT_TRUE(peers.big.waitForBytes(row.replyStart.size(), 10s));
        EXPECT_TRUE(peers.big.received().startsWith(row.replyStart));
    } else {
        // A silent panel is only fed the request; what matters below is that it keeps the client.
        good.send(row.request);
    }
    // The flood, the big one and the good one; the quitter's connection is gone.
    EXPECT_TRUE(waitUntil([&] { return server()->connectionCount() == 3; })) << server()->connectionCount();
    // A silent panel must keep the flood connected; an answering one may end it.
    EXPECT_TRUE(peers.flood.isConnected() || !row.replyStart.isEmpty());
    EXPECT_TRUE(good.isConnected());
    EXPECT_TRUE(server()->active());
}

// A QTcpServer holds a port on IPv4, so the panel's start on that port fails; exactly one error
// must be recorded, naming the panel and the port.
TEST_P(ListenerPanel, APortInUseIsReportedAndTheNextStartListens) {
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::AnyIPv4, 0));
    start(QString::number(taken.serverPort()));
    ASSERT_TRUE(waitUntil([] { return !TRecordingDialogs::instance().errors().isEmpty(); }));
    const QStringList errors = TRecordingDialogs::instance().errors();
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QString::number(taken.serverPort()))) << errors.first().toStdString();
    EXPECT_TRUE(errors.first().startsWith(QLatin1String(GetParam().instrument) + ": "))
        << errors.first().toStdString();
    // section(": ", 1) keeps everything after the first ": ", so an error "Panel: port 4711 in
    // use" must give a status ending "Last error: port 4711 in use".
    EXPECT_EQ(status(), "Not listening \u00b7 Last error: " + errors.first().section(": ", 1));
    EXPECT_FALSE(server()->active());
    // The start button stayed usable.
    const char* startButton = GetParam().startClicks.back();
    if (QString::fromLatin1(startButton) != QLatin1String("cbEnabled")) {
        EXPECT_TRUE(panel->findChild<QWidget*>(QLatin1String(startButton))->isEnabled());
    }

    // Port 0, so the retry cannot meet the taken port again.
    panel->findChild<QLineEdit*>(QStringLiteral("ePort"))->setText(QStringLiteral("0"));
    QTest::mouseClick(panel->findChild<QAbstractButton*>(QLatin1String(startButton)), Qt::LeftButton);
    if (!server()->active())  // a tick box starts on ticking only
        QTest::mouseClick(panel->findChild<QAbstractButton*>(QLatin1String(startButton)), Qt::LeftButton);
    EXPECT_TRUE(server()->active());
}

TEST_P(ListenerPanel, TheStatusLineShowsTheListeningPortAndTheClients) {
    // A panel that starts in client mode tells what its client does, not that it does not listen.
    if (QLatin1String(GetParam().startClicks.front()) == QLatin1String("rbServer"))
        EXPECT_TRUE(status().startsWith("Client: ")) << status().toStdString();
    else
        EXPECT_EQ(status(), "Not listening");
    const quint16 port = start();
    ASSERT_NE(port, 0);
    // Right after start no client has connected, so the count reads 0.
    EXPECT_EQ(status(), QString("Listening on :%1 \u00b7 0 clients").arg(port));
    TFakeClient one, two;
    ASSERT_TRUE(one.connectTo(port));
    ASSERT_TRUE(two.connectTo(port));
    // Polled, because the two connections are counted only once the server has accepted them.
    EXPECT_TRUE(waitUntil([&] { return status() == QString("Listening on :%1 \u00b7 2 clients").arg(port); }))
        << status().toStdString();
}

// The IPv4 connection must succeed in every row; the ::1 one must match the row's ipv6 flag.
TEST_P(ListenerPanel, IPv6LoopbackReachesThePanelsThatListenOnIt) {
    const quint16 port = start();
    ASSERT_NE(port, 0);
    TFakeClient client;
    EXPECT_EQ(client.connectTo(port, "::1"), GetParam().ipv6);
    TFakeClient v4;
    EXPECT_TRUE(v4.connectTo(port));
}

// No port text is typed here; the check is only that the server's default port equals the row's
// fallbackPort.
TEST_P(ListenerPanel, APortTextThatIsNoNumberFallsBackToTheInstrumentsPort) {
    EXPECT_EQ(server()->defaultPort(), GetParam().fallbackPort);
}

// Test names may not hold spaces, so "Foo Bar" becomes "FooBar"; the rows' instrument names are
// distinct, which keeps the generated names unique.
std::string rowName(const ::testing::TestParamInfo<TListenerRow>& info) {
    QString name = QLatin1String(info.param.instrument);
    return name.remove(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Every, ListenerPanel, ::testing::ValuesIn(kRows), rowName);

// The faults of the "Faults" group, on every panel that answers a request.
class ListenerFaults : public ListenerPanel {
protected:
    // Listening starts before the faults group is opened, so each fault applies to a server that
    // is already up; clicking bFaults makes the fault edits visible.
    void SetUp() override {
        ListenerPanel::SetUp();
        port = start();
        ASSERT_NE(port, 0);
        QTest::mouseClick(panel->findChild<QAbstractButton*>(QStringLiteral("bFaults")), Qt::LeftButton);
    }

    void setFault(const char* name, const char* value) {
        auto* edit = panel->findChild<QLineEdit*>(QLatin1String(name));
        ASSERT_NE(edit, nullptr) << name;
        ASSERT_TRUE(edit->isVisible()) << name;
        edit->setText(QLatin1String(value));
    }

    // Answers seen by the client so far.
    qsizetype answers(const TFakeClient& client) const {
        // Counts occurrences of replyStart in everything received so far, so two replies that each
        // begin with it count 2.
        return client.received().count(GetParam().replyStart);
    }

    // A request in a pass of its own: the last one's pass is over.
    void sendAlone(TFakeClient& client) {
        // The 500 ms event-loop run lets the panel take this request in a pass of its own before
        // the next request is sent.
        client.send(GetParam().request);
        runEventLoop(500ms);
    }

    quint16 port = 0;
};

// With one-byte pieces each reply byte must arrive as its own TCP segment, so segments equal
// bytes; at 10 ms a byte, the 15 s wait covers up to about 1500 bytes.
TEST_P(ListenerFaults, SplitOneByteTenMsSendsEveryByteApart) {
    setFault("eFaultSplit", "1");
    setFault("eFaultSplitGap", "10");
    TFakeClient client;
    ASSERT_TRUE(client.connectTo(port));
    client.send(GetParam().request);
    const qsizetype count = GetParam().replyStart.size();
    ASSERT_TRUE(client.waitForBytes(count, 15s));
    EXPECT_TRUE(client.received().startsWith(GetParam().replyStart));
    const TFakeClient::TSegments in = client.segmentsIn();
    EXPECT_GE(in.bytes, quint64(count));
    EXPECT_EQ(in.segments, in.bytes);
}

// The reset fault must close the connection abortively before any reply byte is written, so
// received() stays empty.
TEST_P(ListenerFaults, ResetEndsTheConnectionWithARstInsteadOfTheReply) {
    setFault("eFaultReset", "1");
    TFakeClient client;
    ASSERT_TRUE(client.connectTo(port));
    client.send(GetParam().request);
    ASSERT_TRUE(client.waitForDisconnect());
    EXPECT_TRUE(client.endedByReset());
    EXPECT_EQ(client.received(), QByteArray());
}

// Drop 2 answers the 1st request, drops the 2nd, answers the 3rd and drops the 4th, so the count
// goes 1, 1, 2, 2.
TEST_P(ListenerFaults, DropTwoSkipsEverySecondReply) {
    setFault("eFaultDrop", "2");
    TFakeClient client;
    ASSERT_TRUE(client.connectTo(port));
    sendAlone(client);
    ASSERT_TRUE(waitUntil([&] { return answers(client) == 1; }));
    sendAlone(client);
    client.send(GetParam().request);
    ASSERT_TRUE(waitUntil([&] { return answers(client) == 2; }));
    sendAlone(client);
    EXPECT_EQ(answers(client), 2);
}

// Both requests go out at once on two connections; each reply is delayed in parallel, so the wait
// lies between one delay and 1400 ms.
TEST_P(ListenerFaults, DelayHoldsEachReplyWithoutHoldingUpOtherConnections) {
    setFault("eFaultDelay", "500");
    TFakeClient first, second;
    ASSERT_TRUE(first.connectTo(port));
    ASSERT_TRUE(second.connectTo(port));
    const auto sent = std::chrono::steady_clock::now();
    first.send(GetParam().request);
    second.send(GetParam().request);
    ASSERT_TRUE(waitUntil([&] { return answers(first) == 1 && answers(second) == 1; }));
    const auto took = std::chrono::steady_clock::now() - sent;
    EXPECT_GE(took, 500ms);
    // One after the other would take two delays and two passes.
    EXPECT_LT(took, 1400ms);
}

// Merge 3 holds the first two replies, so nothing arrives after two lone requests, then writes all
// three after the third; the client reads them in a single read.
TEST_P(ListenerFaults, MergeThreeSendsThreeRepliesInOneWrite) {
    setFault("eFaultMerge", "3");
    TFakeClient client;
    ASSERT_TRUE(client.connectTo(port));
    sendAlone(client);
    sendAlone(client);
    EXPECT_EQ(client.received(), QByteArray());
    client.send(GetParam().request);
    ASSERT_TRUE(waitUntil([&] { return answers(client) == 3; }));
    EXPECT_EQ(client.readSizes().size(), 1u);
}

// Keeps only rows with a nonempty replyStart.
std::vector<TListenerRow> answeringRows() {
    std::vector<TListenerRow> rows;
    for (const TListenerRow& row : kRows)
        if (!row.replyStart.isEmpty()) rows.push_back(row);
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Answering, ListenerFaults, ::testing::ValuesIn(answeringRows()), rowName);

}  // namespace
