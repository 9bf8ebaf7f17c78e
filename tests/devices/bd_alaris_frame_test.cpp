/*
 * Drives the pump panel through its widgets and a loopback TCP client. TPanelTest supplies the
 * panel, widget lookup by object name, the listening server, the recorded traffic pane and the
 * collected error messages. TFakeClient connects, sends bytes and waits for replies. Each reply is
 * compared with documents built from TExpectedPump: the XML declaration followed by one Pump
 * element per started pump. Further cases cover button states, reopening the port, many
 * connections, a departing client and the random value timer.
 */
#include "devices/bd_alaris_frame.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <memory>
#include <vector>

#include "bd_alaris_expected.h"
#include "fake_client.h"
#include "panel_test.h"
#include "platform/tcp_server.h"
#include "recording_dialogs.h"
#include "traffic_recorder.h"
#include "wait_until.h"

namespace {

// Builds the expected wire bytes: the reply text as Latin-1 followed by CR LF. The traffic pane
// shows the reply without that CR LF.
QByteArray bytes(const QString& reply) {
    return reply.toLatin1() + "\r\n";
}

class BDAlarisFrameTest : public TPanelTest<TBDAlarisFrame> {
protected:
    BDAlarisFrameTest() : TPanelTest(QStringLiteral("BD Alaris Infusion Pump")) {}

    // Enable, the port text, Open Port; returns the port listened on.
    quint16 open(const QString& port = QStringLiteral("0")) {
        setTicked("cbEnabled", true);
        edit("ePort")->setText(port);
        click("bOpenPort");
        // Port text 0 lets the system choose a free port, so the port actually used is read back
        // from the server.
        return server()->listeningPort();
    }
};

TEST_F(BDAlarisFrameTest, AnswersEachRequestWithTheStartedPumpsAndShowsBothInTheTrafficPane) {
    struct Case {
        const char* name;
        bool start1, start2;
        QString reply;
    };
    const std::vector<Case> cases = {
        {"none", false, false, kExpectedDeclaration},
        {"pump 1", true, false, kExpectedDeclaration + expectedPump1().document()},
        {"both", true, true, kExpectedDeclaration + expectedPump1().document() + expectedPump2().document()},
    };
    TFakeClient client;
    ASSERT_TRUE(client.connectTo(open()));
    // seen counts traffic entries left by earlier cases, so each case checks only the request and
    // reply it added.
    qsizetype seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setTicked("cbStartPump1", c.start1);
        setTicked("cbStartPump2", c.start2);
        // The reply never depends on the request text; the case name only keeps each request apart
        // in the pane.
        const QByteArray request = QByteArray("GET STATUS ") + c.name + "\r\n";
        EXPECT_EQ(client.askLine(request), bytes(c.reply));
        ASSERT_TRUE(traffic.waitForCount(seen + 2));
        const auto entries = traffic.entries().mid(seen);
        const QStringList texts = traffic.texts().mid(seen);
        EXPECT_EQ(texts, (QStringList{QString::fromLatin1(request), c.reply}));
        // rx marks received text, so the request must come first and the reply second.
        EXPECT_TRUE(entries.at(0).rx);
        EXPECT_FALSE(entries.at(1).rx);
        seen += 2;
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
}

TEST_F(BDAlarisFrameTest, AlarmStateTypedValuesAndEightBitCharactersReachTheWireAsTheDeviceSendsThem) {
    TFakeClient client;
    ASSERT_TRUE(client.connectTo(open()));
    setTicked("cbStartPump1", true);
    EXPECT_TRUE(control<QComboBox>("cbAlarm1")->isHidden());
    list("cbState1")->setCurrentIndex(1);
    EXPECT_FALSE(control<QComboBox>("cbAlarm1")->isHidden());
    list("cbAlarm1")->setCurrentIndex(1);
    edit("eDrugName1")->setText(QStringLiteral("A&B \u00e9"));

    TExpectedPump alarm = expectedPump1();
    alarm.status = "Alarm";
    alarm.alarm = "Occlusion";
    // The é typed into the drug name goes out as ?, and the & is sent unescaped.
    alarm.drug = "A&B ?";
    // The request carries a lone E9 byte, which the traffic pane shows as U+FFFD rather than as é.
    EXPECT_EQ(client.askLine("Q\xE9\r\n"), bytes(kExpectedDeclaration + alarm.document()));
    ASSERT_TRUE(traffic.waitForCount(1));
    EXPECT_EQ(traffic.texts().first(), QStringLiteral("Q\uFFFD\r\n"));

    // Back to infusing: the alarm list still shows Occlusion, but the pump reports none.
    list("cbState1")->setCurrentIndex(0);
    EXPECT_TRUE(control<QComboBox>("cbAlarm1")->isHidden());
    TExpectedPump infusing = alarm;
    infusing.status = "Infusing";
    infusing.alarm = "None";
    EXPECT_EQ(client.askLine("Q\r\n"), bytes(kExpectedDeclaration + infusing.document()));
}

TEST_F(BDAlarisFrameTest, RequestsArrivingWithinOnePassGetOneReply) {
    TFakeClient client;
    ASSERT_TRUE(client.connectTo(open()));
    // A reply ends a pass, so the next pass's wait has only just begun when it arrives.
    ASSERT_EQ(client.askLine("sync"), bytes(kExpectedDeclaration));
    // The two pieces arrive 50 ms apart but fall within one pass, so they form one request with
    // one reply.
    client.send("first ");
    runEventLoop(50ms);
    client.send("second");
    ASSERT_TRUE(client.waitForBytes(bytes(kExpectedDeclaration).size()));
    runEventLoop(500ms);  // a second reply would follow within one more pass
    EXPECT_EQ(client.received(), bytes(kExpectedDeclaration));
    EXPECT_EQ(traffic.texts(), (QStringList{QStringLiteral("sync"), kExpectedDeclaration,
                                            QStringLiteral("first second"), kExpectedDeclaration}));
}

TEST_F(BDAlarisFrameTest, ButtonsFollowEnableOpenAndClose) {
    struct Step {
        const char* action;
        bool open, close, listening, body;
    };
    const std::vector<Step> steps = {
        {"", false, false, false, false},        {"cbEnabled", true, false, false, true},
        {"bOpenPort", false, true, true, true},  {"bClosePort", true, false, false, true},
        {"bOpenPort", false, true, true, true},  {"cbEnabled", false, false, false, false},
        {"cbEnabled", true, false, false, true},
    };
    // The port text is set once up front, so each Open Port in the steps listens on a
    // system-chosen port.
    edit("ePort")->setText(QStringLiteral("0"));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.action);
        // The first step has no action and checks the starting state. Later, unticking Enabled
        // while listening stops the server, disables both buttons and hides the body.
        if (*step.action) click(step.action);
        EXPECT_EQ(enabled("bOpenPort"), step.open);
        EXPECT_EQ(enabled("bClosePort"), step.close);
        EXPECT_EQ(server()->active(), step.listening);
        EXPECT_EQ(control<QWidget>("pBody")->isVisible(), step.body);
    }
}

TEST_F(BDAlarisFrameTest, ClosedPortServesItsConnectionsAndReopensOnTheNewPortText) {
    const quint16 first = open();
    TFakeClient before;
    ASSERT_TRUE(before.connectTo(first));
    // Closing the port refuses new connections, but the connection already accepted still gets
    // replies.
    click("bClosePort");

    TFakeClient refused;
    EXPECT_FALSE(refused.connectTo(first));
    EXPECT_EQ(before.askLine("still there?"), bytes(kExpectedDeclaration));

    // A concrete free port lets the test check that the reopened server listens exactly there.
    const quint16 next = freeTcpPort();
    edit("ePort")->setText(QString::number(next));
    click("bOpenPort");
    EXPECT_EQ(server()->listeningPort(), next);
    TFakeClient after;
    ASSERT_TRUE(after.connectTo(next));
    EXPECT_EQ(after.askLine("new port"), bytes(kExpectedDeclaration));
}

TEST_F(BDAlarisFrameTest, TwentyConnectionsAtOnceEachGetTheirOwnReplyAndNothingHangsOnTheWayOut) {
    const quint16 port = open();
    setTicked("cbStartPump1", true);
    const QByteArray reply = bytes(kExpectedDeclaration + expectedPump1().document());
    std::vector<std::unique_ptr<TFakeClient>> clients;
    for (int i = 0; i < 20; ++i) {
        clients.push_back(std::make_unique<TFakeClient>());
        ASSERT_TRUE(clients.back()->connectTo(port)) << i;
    }
    // Round 0 runs while listening and round 1 after Close Port. With 20 clients, 2 rounds and 2
    // entries per exchange, 80 traffic entries are expected.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "listening" : "port closed");
        for (int i = 0; i < 20; ++i) clients[i]->send("REQ-" + QByteArray::number(i));
        for (int i = 0; i < 20; ++i) {
            ASSERT_TRUE(clients[i]->waitForBytes(reply.size())) << i;
            EXPECT_EQ(clients[i]->takeReceived(), reply) << i;
        }
        if (round == 0) click("bClosePort");
    }
    TFakeClient late;
    EXPECT_FALSE(late.connectTo(port));
    ASSERT_TRUE(traffic.waitForCount(80));
    QStringList requests;
    for (const QString& text : traffic.texts())
        if (text.startsWith("REQ-")) requests << text;
    requests.sort();
    QStringList expected;
    // Each request text appears once per round, so the sorted list holds each one twice; sorting
    // ignores the order in which connections were served.
    for (int i = 0; i < 20; ++i) expected << "REQ-" + QString::number(i) << "REQ-" + QString::number(i);
    expected.sort();
    EXPECT_EQ(requests, expected);

    setTicked("cbEnabled", false);
    EXPECT_FALSE(server()->active());
    // Destroying the panel must end every open connection, so each client has to see its
    // disconnect.
    panel.reset();
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(clients[i]->waitForDisconnect()) << i;
}

TEST_F(BDAlarisFrameTest, ClientLeavingMidPassEndsOnlyItsOwnConnection) {
    const quint16 port = open();
    TFakeClient leaving;
    TFakeClient staying;
    ASSERT_TRUE(leaving.connectTo(port));
    ASSERT_TRUE(staying.connectTo(port));
    // Waiting for both connections to register ensures the departure happens on a counted
    // connection.
    ASSERT_TRUE(waitUntil([&] { return server()->connectionCount() == 2; }));
    leaving.send("bye");
    // Closing right after sending leaves the request in flight as the peer goes; that must neither
    // raise an error nor affect the other connection.
    leaving.close();
    ASSERT_TRUE(waitUntil([&] { return server()->connectionCount() == 1; }));
    EXPECT_EQ(staying.askLine("Q"), bytes(kExpectedDeclaration));
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
}

TEST_F(BDAlarisFrameTest, RandomTimerChangesOnlyTheStartedPumpsAndTheNextReplyCarriesTheNewValues) {
    setTicked("cbEnabled", true);
    auto* timer = control<QTimer>("tSetParameter");
    EXPECT_EQ(timer->interval(), 7000);
    EXPECT_FALSE(timer->isActive());
    click("cbTimer");
    EXPECT_TRUE(timer->isActive());
    setTicked("cbStartPump2", true);

    const char* pump1[] = {"eTimeRemaining1", "eInfusionRateValue1", "ePressure1", "eVolumeInfused1"};
    QStringList before;
    for (const char* name : pump1) before << edit(name)->text();
    // Calls the timer slot directly instead of waiting 7000 ms for it to fire.
    panel->tSetParameterTimer();

    QStringList after;
    for (const char* name : pump1) after << edit(name)->text();
    EXPECT_EQ(after, before) << "pump 1 is not started";
    struct Range {
        const char* name;
        int high;
    };
    // Pump 2's fields must now hold whole numbers: 0 to 59 for time, 0 to 14 for rate and volume,
    // and 0 to 9 for pressure.
    for (const Range r : {Range{"eTimeRemaining2", 59}, Range{"eInfusionRate2", 14}, Range{"ePressure2", 9},
                          Range{"eVolumeInfused2", 14}}) {
        bool whole = false;
        const int value = edit(r.name)->text().toInt(&whole);
        EXPECT_TRUE(whole && value >= 0 && value <= r.high)
            << r.name << " = " << edit(r.name)->text().toStdString();
    }
    EXPECT_TRUE(timer->isActive());

    TFakeClient client;
    // The port is opened after the values changed, and the reply must carry the edits' current
    // texts.
    ASSERT_TRUE(client.connectTo(open()));
    TExpectedPump shown = expectedPump2();
    shown.time = edit("eTimeRemaining2")->text();
    shown.rate = edit("eInfusionRate2")->text();
    shown.pressure = edit("ePressure2")->text();
    shown.volume = edit("eVolumeInfused2")->text();
    EXPECT_EQ(client.askLine("Q"), bytes(kExpectedDeclaration + shown.document()));

    click("cbTimer");
    EXPECT_FALSE(timer->isActive());
}

}  // namespace
