/*
 * Drives the Capsule panel in-process against fake middleware clients: listening, connecting,
 * starting the repeating alarm, stopping it when a client leaves, and closing. The expected wire
 * bytes are built with the protocol's own LoadAlarm and wire, and the tests wait on button states
 * and client bytes rather than fixed sleeps, except where a message already under way must be
 * given time to land.
 */
#include "hl7/capsule_instrument_frame.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QRegularExpression>
#include <array>

#include "fake_client.h"
#include "hl7/capsule_protocol.h"
#include "panel_test.h"
#include "platform/tcp_server.h"
#include "wait_until.h"

namespace {

// The exact bytes one alarm puts on the wire for a department, with the bed, type, code and value
// the panel sends by default.
QByteArray alarmWith(const QString& department) {
    return TCapsuleProtocol::wire(TCapsuleProtocol::LoadAlarm(
        {.department = department, .bedId = "1", .alarmType = "NM", .codeAlarm = "1371", .value = "1"}));
}

// Each test gets a fresh panel with its enabled box already ticked.
class CapsuleFrameTest : public TPanelTest<TCapsuleInstrumentFrame> {
protected:
    CapsuleFrameTest() : TPanelTest(QStringLiteral("QualcommLife Capsule Smartlinx")) {}

    void SetUp() override {
        TPanelTest::SetUp();
        setTicked("cbEnabled", true);
    }

    // A client on the listening panel, once the panel has seen it.
    void connect(TFakeClient& client) {
        // Listens only on the first call, so later clients reuse the same port.
        if (!server()->active()) port = listenWith("bConnect");
        const int before = server()->connectionCount();
        ASSERT_TRUE(client.connectTo(port));
        // Waits for both the server's count and Start Alarm, which is enabled only once the panel
        // has seen a client.
        ASSERT_TRUE(
            waitUntil([&] { return server()->connectionCount() == before + 1 && enabled("bStartAlarm"); }));
    }

    // Sending shows as Stop enabled and Start disabled.
    bool sending() const { return enabled("bStopAlarm") && !enabled("bStartAlarm"); }
    bool bothAlarmButtonsDisabled() const { return !enabled("bStartAlarm") && !enabled("bStopAlarm"); }

    // The port the panel listens on, set by the first connect.
    quint16 port = 0;
};

TEST_F(CapsuleFrameTest, StartsListeningWithOnlyTheListenButtonEnabled) {
    EXPECT_TRUE(enabled("bConnect"));
    EXPECT_TRUE(bothAlarmButtonsDisabled());
    EXPECT_EQ(edit("ePort")->text(), "8000");
    EXPECT_EQ(list("cbAlarmType")->currentText(), "NM");
    EXPECT_EQ(list("cbAlarmType")->count(), 2);
    EXPECT_EQ(server()->defaultPort(), 8000);
    EXPECT_EQ(panel->width(), 277);

    listenWith("bConnect");
    EXPECT_TRUE(server()->active());
    EXPECT_TRUE(enabled("bConnect")) << "it stays enabled until a client connects";
    EXPECT_TRUE(bothAlarmButtonsDisabled());
}

TEST_F(CapsuleFrameTest, WithTheDefaultsEachSecondBringsTheSameAlarm) {
    TFakeClient client;
    connect(client);
    EXPECT_FALSE(enabled("bConnect"));
    EXPECT_FALSE(enabled("bStopAlarm"));

    click("bStartAlarm");
    EXPECT_TRUE(sending());
    const QByteArray alarm = alarmWith("DEP1");
    // Waiting for two alarms and comparing them with two copies shows that repeats are identical.
    ASSERT_TRUE(client.waitForBytes(2 * alarm.size()));
    EXPECT_EQ(client.received(), alarm + alarm);
    EXPECT_TRUE(client.received().contains("PV1||I|^DEP1^1\r\n"));
    EXPECT_TRUE(client.received().contains("\r\nOBX||NM|1371^^UMD||1|3-0^^MIB|||||F\r\x1c\r\r\n"));
    ASSERT_TRUE(traffic.waitForCount(2));
    // The traffic pane keeps the unframed text, while its origin keeps the framed bytes.
    EXPECT_EQ(traffic.texts().first(), TCapsuleProtocol::LoadAlarm({"DEP1", "1", "NM", "1371", "1"}));
    EXPECT_FALSE(traffic.entries().first().rx);
    // What the capture and the pane's bytes hold is what the middleware got, CR LF included.
    EXPECT_EQ(traffic.entries().first().origin.bytes, alarm);
    EXPECT_TRUE(traffic.entries().first().origin.onWire);
}

TEST_F(CapsuleFrameTest, TypedValuesAreTrimmedAndSentIn7Bits) {
    TFakeClient client;
    connect(client);
    struct TCase {
        QString typed;
        QByteArray pv1;
    };
    const std::array<TCase, 2> cases = {
        {{" DEP2 ", "PV1||I|^DEP2^1\r\n"}, {"D\u00c9P3", "PV1||I|^D?P3^1\r\n"}}};
    click("bStartAlarm");
    for (const TCase& c : cases) {
        edit("eDepartment")->setText(c.typed);
        // Bytes already received are dropped, so the wait sees only messages sent after the edit.
        client.takeReceived();
        EXPECT_TRUE(waitUntil([&] { return client.received().count(c.pv1) >= 1; })) << c.pv1.constData();
    }
}

TEST_F(CapsuleFrameTest, MiddlewareAnswersAreNeitherShownNorKeptAround) {
    TFakeClient client;
    connect(client);
    click("bStartAlarm");
    // An ACK from the middleware must not produce any entry marked as received.
    client.send("\x0bMSH|^~\\&|VANTRIX|||||ACK|1|P|2.3\rMSA|AA|ID014551055960548001\r\x1c\r");
    ASSERT_TRUE(traffic.waitForCount(2));
    for (const TTrafficRecorder::Entry& entry : traffic.entries()) EXPECT_FALSE(entry.rx);
}

TEST_F(CapsuleFrameTest, TwoClientsGetTheirOwnAlarmsAndOneLeavingStopsBoth) {
    TFakeClient first;
    TFakeClient second;
    connect(first);
    connect(second);
    click("bStartAlarm");
    const QByteArray alarm = alarmWith("DEP1");
    ASSERT_TRUE(first.waitForBytes(2 * alarm.size()));
    ASSERT_TRUE(second.waitForBytes(2 * alarm.size()));
    EXPECT_TRUE(first.received().startsWith(alarm + alarm));
    EXPECT_TRUE(second.received().startsWith(alarm + alarm));

    first.close();
    // One client leaving stops the alarm for every client and returns the panel to listening.
    ASSERT_TRUE(waitUntil([&] { return bothAlarmButtonsDisabled(); }));
    EXPECT_TRUE(enabled("bConnect"));
    // A pass already past the flag may still deliver one message.
    runEventLoop(1200ms);
    // Cleared after the grace period, so any byte arriving later would mean sending went on.
    second.takeReceived();
    runEventLoop(2200ms);
    EXPECT_TRUE(second.received().isEmpty()) << second.received().size();
    EXPECT_TRUE(second.isConnected());

    // Listening again keeps the server up and sending off.
    click("bConnect");
    EXPECT_TRUE(server()->active());
    EXPECT_TRUE(bothAlarmButtonsDisabled());
}

TEST_F(CapsuleFrameTest, AnEditShowsInTheNextMessageAndNeverInPart) {
    TFakeClient client;
    connect(client);
    click("bStartAlarm");
    const QByteArray before = alarmWith("DEP1");
    ASSERT_TRUE(client.waitForBytes(before.size()));

    // Many edits while messages go out: each message holds one whole value.
    const QString longName = QString(200, 'X');
    // 300 edits, 5 ms apart, alternate a 200-character name with "Y", so edits land while messages
    // are being written.
    for (int i = 0; i < 300; ++i) {
        edit("eDepartment")->setText(i % 2 ? longName : QStringLiteral("Y"));
        runEventLoop(5ms);
    }
    edit("eDepartment")->setText(QStringLiteral("WARD9"));
    const QByteArray after = alarmWith("WARD9");
    ASSERT_TRUE(waitUntil([&] { return client.received().endsWith(after); }));

    // Split at VT, so each piece after the first is one message; a message mixing two values would
    // match none of the four.
    const QList<QByteArray> messages = client.received().split('\x0b');
    for (const QByteArray& message : messages.mid(1)) {
        const QByteArray whole = "\x0b" + message;
        EXPECT_TRUE(whole == before || whole == alarmWith(longName) || whole == alarmWith("Y") ||
                    whole == after)
            << whole.constData();
    }
}

TEST_F(CapsuleFrameTest, AnEmptyPortIsRefusedWithAMessage) {
    edit("ePort")->clear();
    click("bConnect");
    EXPECT_EQ(TRecordingDialogs::instance().messages(), QStringList{"Connection parameters not set"});
    EXPECT_FALSE(server()->active());
    // The refusal is shown as a message, not logged as an error.
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(CapsuleFrameTest, ThePortBoxTakesDigitsOnly) {
    QTest::keyClicks(edit("ePort"), QStringLiteral("a1-"));
    // Letters and the dash are dropped, and the 1 is appended to the default 8000.
    EXPECT_EQ(edit("ePort")->text(), "80001");
}

TEST_F(CapsuleFrameTest, ClosingWhileSendingEndsEveryConnectionAtOnce) {
    TFakeClient first;
    TFakeClient second;
    connect(first);
    connect(second);
    click("bStartAlarm");
    ASSERT_TRUE(first.waitForBytes(1));

    QElapsedTimer closing;
    closing.start();
    // Destroying the panel while it sends must close both connections within a second.
    panel.reset();
    EXPECT_LT(closing.elapsed(), 1000);
    EXPECT_TRUE(first.waitForDisconnect());
    EXPECT_TRUE(second.waitForDisconnect());
}

}  // namespace
