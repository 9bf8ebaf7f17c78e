/*
 * Drives a TClientChannel that connects out to a TFakeServer on a loopback port. Its faults are
 * set by editing the fault controls of a TInstrumentFrame panel, as a user would. SetUp creates
 * the channel, turns on the HL7 faults and clicks bFaults, so the fault controls exist before any
 * test edits them. Each test checks the bytes the middleware received, how many segments or reads
 * they took, and the lines the traffic recorder shows.
 */
#include "core/client_channel.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QTimer>

#include "core/instrument_frame.h"
#include "fake_server.h"
#include "panel_test.h"
#include "platform/socket_port.h"
#include "wait_until.h"

namespace {

// A framed acknowledgement used as the channel's canned answer. kQuery is the message the
// middleware sends to trigger that answer.
const QString kAck = QStringLiteral("\x0bMSH|^~\\&|EGW|||||ACK^R01|1|P|2.6\rMSA|AA|2\r\x1c\r");
const QString kQuery = QStringLiteral("\x0bMSH|^~\\&|VANTRIX|||||QRY^Q02|9|P|2.6\r\x1c\r");

// A client simulator's channel on a bare panel, sending to a fake middleware,
// with the panel's faults set as a user sets them.
class ClientChannelFaults : public TPanelTest<TInstrumentFrame> {
protected:
    ClientChannelFaults() : TPanelTest(QStringLiteral("Channel Test")) {}

    void SetUp() override {
        TPanelTest::SetUp();
        // listen() returns the port the fake middleware was given. The channel's port lambda reads
        // this member each time it is called, so it must be set before any send.
        port = middleware.listen();
        // Address and port are passed as functions. Every message the channel reports goes on to
        // the panel's ScriviMemo, which is where the traffic recorder sees it.
        channel = new TClientChannel(
            [] { return QStringLiteral("127.0.0.1"); }, [this] { return QString::number(port); },
            [this](const QString& aMessage, bool aRX, const QByteArray& aBytes, const QString& aAddress,
                   quint16 aPort) { panel->ScriviMemo(aMessage, aRX, aBytes, aAddress, aPort); },
            panel.get());
        channel->enableHl7Faults();
        // The fault controls are only created when the group first opens, so this click must come
        // before edit() looks them up. processEvents lets the opening finish.
        click("bFaults");
        QCoreApplication::processEvents();
    }

    void send(const QString& message) { channel->SendMessage(message); }
    // Sends and waits until the connection is up, so later sends go on it.
    void sendFirst(const QString& message) {
        send(message);
        // Waiting for the first connection means later sends go on that connection instead of
        // racing a second connect.
        ASSERT_TRUE(middleware.waitForConnections(1));
    }

    TFakeServer middleware;
    quint16 port = 0;
    TClientChannel* channel = nullptr;
};

// With one byte per piece and 10 ms between pieces, the ten bytes arrive as ten segments. The 5 ms
// timer keeps ticking the whole time, which shows the gaps are waited out on the event loop rather
// than by blocking it.
TEST_F(ClientChannelFaults, SplitOneByteTenMsSendsEveryByteApartWithoutHoldingTheWindow) {
    edit("eFaultSplit")->setText("1");
    edit("eFaultSplitGap")->setText("10");
    sendFirst("ABCDEFGHIJ");
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(5);
    ASSERT_TRUE(middleware.waitForBytes(10));
    EXPECT_EQ(middleware.received(), "ABCDEFGHIJ");
    EXPECT_EQ(middleware.segmentsIn().segments, 10u);
    EXPECT_GT(ticks, 5);
}

// Reset every second send, once only. "first" goes out, "second" is replaced by a reset on
// connection 0, and "third" opens connection 1. Only three traffic entries appear, none of them
// for "second".
TEST_F(ClientChannelFaults, ResetEndsTheConnectionWithARstAndTheNextSendConnectsAgain) {
    edit("eFaultReset")->setText("2");
    setTicked("cbFaultResetOnce", true);
    sendFirst("first");
    ASSERT_TRUE(middleware.waitForBytes(5));
    send("second");
    ASSERT_TRUE(waitUntil([&] { return middleware.endedByReset(0); }));
    EXPECT_EQ(middleware.received(0), "first");
    send("third");
    ASSERT_TRUE(middleware.waitForConnections(2));
    ASSERT_TRUE(middleware.waitForBytes(5, 1));
    EXPECT_EQ(middleware.received(1), "third");
    ASSERT_TRUE(traffic.waitForCount(3));
    // What the reset stood in for was never on the wire, so it is not shown as sent.
    EXPECT_EQ(traffic.texts(), (QStringList{"first", "fault: reset", "third"}));
}

// Dropping every second send keeps sends 1, 3 and 5 of the five, and the 100 ms loop gives any
// wrongly sent one time to show up. Merge three then holds a and b until c arrives. All three go
// in one read, counted against the reads taken before.
TEST_F(ClientChannelFaults, DropTwoSkipsEverySecondSendAndMergeThreeSendsThemInOneWrite) {
    edit("eFaultDrop")->setText("2");
    sendFirst("1,");
    for (const char* message : {"2,", "3,", "4,", "5,"}) send(message);
    ASSERT_TRUE(middleware.waitForBytes(6));
    runEventLoop(100ms);
    EXPECT_EQ(middleware.received(), "1,3,5,");

    edit("eFaultDrop")->setText("");
    edit("eFaultMerge")->setText("3");
    middleware.takeReceived();
    const std::size_t reads = middleware.readSizes().size();
    send("a");
    send("b");
    runEventLoop(100ms);
    EXPECT_EQ(middleware.received(), "");
    send("c");
    ASSERT_TRUE(middleware.waitForBytes(3));
    EXPECT_EQ(middleware.received(), "abc");
    EXPECT_EQ(middleware.readSizes().size(), reads + 1);
}

// The 500 ms delay is read when "1" is sent. Clearing it before sending "2" still leaves "2"
// queued behind "1", so both arrive in order and no sooner than 500 ms after the first send.
TEST_F(ClientChannelFaults, DelayHoldsEachSendAndLaterOnesWaitBehindIt) {
    sendFirst("x");
    ASSERT_TRUE(middleware.waitForBytes(1));
    middleware.takeReceived();
    edit("eFaultDelay")->setText("500");
    const auto sent = std::chrono::steady_clock::now();
    send("1");
    edit("eFaultDelay")->setText("");
    send("2");
    ASSERT_TRUE(middleware.waitForBytes(2));
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 500ms);
    EXPECT_EQ(middleware.received(), "12");
}

TEST_F(ClientChannelFaults, AcknowledgementFaultsBendTheAnswersToQueries) {
    // The answer function returns kAck only for a received query and an empty string for anything
    // else.
    channel->setAnswer(
        [](const QString& aReceived) { return aReceived.contains("QRY^Q02") ? kAck : QString(); });
    sendFirst("hello");
    ASSERT_TRUE(middleware.waitForBytes(5));
    middleware.takeReceived();

    // Choosing AE rewrites the acknowledgement code in the reply the middleware receives.
    control<QComboBox>("cbFaultAck")->setCurrentText("AE");
    middleware.send(kQuery.toLatin1());
    ASSERT_TRUE(waitUntil([&] { return middleware.received().contains("\x1c\r"); }));
    EXPECT_TRUE(middleware.takeReceived().contains("\rMSA|AE|2\r"));

    // With no acknowledgement ticked, the answer to the query is withheld and a fault line is
    // shown. An acknowledgement sent by hand afterwards is withheld too, so nothing reaches the
    // middleware within 200 ms.
    setTicked("cbFaultNoAck", true);
    middleware.send(kQuery.toLatin1());
    ASSERT_TRUE(waitUntil([&] { return traffic.texts().contains("fault: no acknowledgement"); }));
    send(kAck);
    runEventLoop(200ms);
    EXPECT_EQ(middleware.received(), "");
}

}  // namespace
