/*
 * Drives the Artic Sun 5000 panel through its buttons and edit fields, and checks what a fake TCP
 * client receives on the alarm port, along with the status texts, the traffic log and the recorded
 * dialogs. The fixture ticks Enable in SetUp, opens the port from a port text, and connects
 * clients only after the port reports a connection. One comma-separated line goes out per send, to
 * the first client only. Tests cover field edits, faults that close or reset the client, the
 * auto-send timer, button states, sending with no client or on a busy port, and IPv4-only
 * listening.
 */
#include "devices/medival_artic_sun5000_instrument_frame.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <memory>
#include <vector>

#include "fake_client.h"
#include "panel_test.h"
#include "platform/socket_port.h"
#include "recording_dialogs.h"
#include "traffic_recorder.h"
#include "wait_until.h"

namespace {

// The line sent when no field is edited. Tests compare raw bytes, so changing any default field
// value breaks them.
const QByteArray kDefaultLine =
    "$,13,36.5,36.4,34.5,2,0,14.3,14.4,16.5,4.6,14.2,0,0,60,0,2.3,5,-7.1,0,45,165,1,4.00\n";

class ArticSunFrameTest : public TPanelTest<TMedivalArticSun5000InstrumentFrame> {
protected:
    ArticSunFrameTest() : TPanelTest(QStringLiteral("Medical ArticSun 5000")) {}

    void SetUp() override {
        TPanelTest::SetUp();
        click("cbEnabled");
    }

    QString status() const { return control<QLabel>("pStatus")->text(); }
    TSocketPort* port() const { return control<TSocketPort>("AlarmPort"); }

    // Open port on the given port text; returns the port listened on.
    quint16 open(const QString& portText = QStringLiteral("0")) {
        edit("ePort")->setText(portText);
        click("ButtonOpen");
        return port()->listeningPort();
    }

    std::unique_ptr<TFakeClient> connectClient(quint16 listening) {
        auto client = std::make_unique<TFakeClient>();
        EXPECT_TRUE(client->connectTo(listening));
        // Waits for the port side too, because the client's connect can complete before the panel
        // sees it, and a send with no client seen only shows a message.
        EXPECT_TRUE(waitUntil([this] { return port()->isConnected(); }));
        return client;
    }

    // Messages come from one shared recorder instance, so they accumulate over a test.
    static QStringList messages() { return TRecordingDialogs::instance().messages(); }
};

TEST_F(ArticSunFrameTest, SendMessageWritesTheLineToTheFirstClientAsTheStatusStripFollows) {
    const quint16 listening = open();
    EXPECT_EQ(status(), QStringLiteral("Connected"));
    auto client = connectClient(listening);
    EXPECT_EQ(status(), QStringLiteral("Connected to client 16777343"));

    click("bSendAlarm");
    ASSERT_TRUE(client->waitForBytes(kDefaultLine.size()));
    EXPECT_EQ(client->takeReceived(), kDefaultLine);
    ASSERT_TRUE(traffic.waitForCount(1));
    EXPECT_EQ(traffic.texts(), QStringList{QString::fromLatin1(kDefaultLine)});
    EXPECT_FALSE(traffic.entries().first().rx);

    // Text from the client is never answered, and a second client is dropped at once, so the next
    // send reaches only the first one.
    client->send("whatever the middleware says goes unread\r\n");
    TFakeClient second;
    second.connectTo(listening);
    EXPECT_TRUE(second.waitForDisconnect());
    // EditField2 and EditField3 feed the third and fourth values of the line. é goes out as the
    // single Latin-1 byte E9, and the cleared field as 0.
    control<QLineEdit>("EditField2")->setText(QStringLiteral("\u00e9"));
    control<QLineEdit>("EditField3")->clear();
    click("bSendAlarm");
    const QByteArray changed =
        "$,13,\xE9,0,34.5,2,0,14.3,14.4,16.5,4.6,14.2,0,0,60,0,2.3,5,-7.1,0,45,165,1,4.00\n";
    ASSERT_TRUE(client->waitForBytes(changed.size()));
    EXPECT_EQ(client->takeReceived(), changed);
    EXPECT_TRUE(second.received().isEmpty());

    // Once the only client goes, the status falls back to Disconnected, and the whole exchange
    // must have raised no error or dialog.
    client->close();
    EXPECT_TRUE(waitUntil([this] { return status() == QStringLiteral("Disconnected"); }))
        << status().toStdString();
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
}

TEST_F(ArticSunFrameTest, FaultsCloseOrResetTheClientAndThePortListensOn) {
    const quint16 listening = open();
    auto client = connectClient(listening);
    click("bFaults");
    setTicked("cbFaultClose", true);
    // With close ticked and garbage set to 3, three extra bytes go out ahead of the line, and the
    // client then sees an orderly close, not a reset.
    edit("eFaultGarbage")->setText("3");
    click("bSendAlarm");
    ASSERT_TRUE(client->waitForDisconnect());
    EXPECT_EQ(client->received().mid(3), kDefaultLine);
    EXPECT_FALSE(client->endedByReset());

    setTicked("cbFaultClose", false);
    edit("eFaultGarbage")->setText("");
    // A reset fault ends the next client's connection by reset before any byte of the line
    // arrives, while the port keeps listening.
    edit("eFaultReset")->setText("1");
    auto next = connectClient(listening);
    click("bSendAlarm");
    ASSERT_TRUE(next->waitForDisconnect());
    EXPECT_TRUE(next->endedByReset());
    EXPECT_EQ(next->received(), QByteArray());
    EXPECT_TRUE(port()->isOpen());
}

TEST_F(ArticSunFrameTest, AutoSendSendsEveryTickUntilStopped) {
    auto client = connectClient(open());
    auto* timer = control<QTimer>("TimerSend");
    EXPECT_EQ(timer->interval(), 5000);
    EXPECT_FALSE(timer->isActive());

    click("ButtonAuto");
    EXPECT_EQ(control<QPushButton>("ButtonAuto")->text(), QStringLiteral("Stop Auto Send"));
    EXPECT_TRUE(timer->isActive());
    // The timer slot is called by hand rather than waiting 5000 ms. Each call sends one default
    // line.
    panel->TimerSendTimer();
    panel->TimerSendTimer();
    ASSERT_TRUE(client->waitForBytes(2 * kDefaultLine.size()));
    EXPECT_EQ(client->takeReceived(), kDefaultLine + kDefaultLine);
    EXPECT_TRUE(timer->isActive());

    click("ButtonAuto");
    EXPECT_EQ(control<QPushButton>("ButtonAuto")->text(), QStringLiteral("Start Auto Send"));
    EXPECT_FALSE(timer->isActive());
}

TEST_F(ArticSunFrameTest, ButtonsFollowOpenAndCloseAndCloseEndsTheClient) {
    struct Step {
        const char* button;
        bool open, close, autoSend, send, listening;
    };
    // Each row holds the button to click (empty for the start state), the expected enabled state
    // of Open, Close, Auto and Send, and whether the port listens.
    const std::vector<Step> steps = {
        {"", true, false, false, false, false},
        {"ButtonOpen", false, true, true, true, true},
        {"ButtonClose", true, false, false, false, false},
    };
    std::unique_ptr<TFakeClient> client;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.button);
        if (*step.button) click(step.button);
        // A client joins once the port listens, so the later Close can be shown to end it.
        if (step.listening && !client) client = connectClient(port()->listeningPort());
        EXPECT_EQ(enabled("ButtonOpen"), step.open);
        EXPECT_EQ(enabled("ButtonClose"), step.close);
        EXPECT_EQ(enabled("ButtonAuto"), step.autoSend);
        EXPECT_EQ(enabled("bSendAlarm"), step.send);
        EXPECT_EQ(port()->isOpen(), step.listening);
    }
    EXPECT_TRUE(client->waitForDisconnect());
    EXPECT_EQ(status(), QStringLiteral("Disconnected"));
}

TEST_F(ArticSunFrameTest, SendingWithoutAClientShowsTheErrorAndARunningTimerReopensAClosedPort) {
    const quint16 listening = open();
    click("bSendAlarm");
    // The message names the port. With no client nothing is sent, and the traffic log stays empty.
    EXPECT_EQ(messages(),
              QStringList{QStringLiteral("Cannot send: no client is connected to port %1").arg(listening)});
    EXPECT_TRUE(traffic.entries().isEmpty());

    click("ButtonAuto");
    click("ButtonClose");
    EXPECT_FALSE(port()->isOpen());
    EXPECT_TRUE(control<QTimer>("TimerSend")->isActive()) << "closing does not stop auto sending";
    // With the port closed, a tick reopens it on the port in ePort. It still finds no client, so a
    // second message appears.
    control<QLineEdit>("ePort")->setText(QString::number(listening));
    panel->TimerSendTimer();
    EXPECT_EQ(port()->listeningPort(), listening);
    EXPECT_EQ(messages().size(), 2);
    EXPECT_TRUE(control<QTimer>("TimerSend")->isActive());
}

TEST_F(ArticSunFrameTest, PortInUseIsReportedAndTheNextSendTriesAgain) {
    QTcpServer taken;
    // Listening on port 0 takes a free port from the system and holds it, so the panel's open
    // fails on that port.
    ASSERT_TRUE(taken.listen(QHostAddress::AnyIPv4, 0));
    const QString busy = QString::number(taken.serverPort());
    open(busy);
    ASSERT_TRUE(waitUntil([] { return !errors().isEmpty(); }));
    EXPECT_TRUE(errors().first().contains(busy)) << errors().first().toStdString();
    EXPECT_FALSE(port()->isOpen());
    // After the failed open the buttons still switch as if open, so Send stays available and each
    // send retries the open.
    EXPECT_FALSE(enabled("ButtonOpen")) << "the buttons stay switched as if open";
    EXPECT_TRUE(enabled("bSendAlarm"));

    click("bSendAlarm");
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().first().contains(busy)) << messages().first().toStdString();
    taken.close();
    click("bSendAlarm");
    EXPECT_TRUE(port()->isOpen()) << "the send opens the freed port";
}

}  // namespace

TEST_F(ArticSunFrameTest, ListensOnIPv4OnlyAndItsStatusLineSaysSo) {
    // refreshStatus is called before reading, so the label shows the current port and client
    // count.
    auto statusLine = [this] {
        panel->refreshStatus();
        return control<QLabel>("lConnection")->text();
    };
    EXPECT_EQ(statusLine(), "Not listening");
    const quint16 listening = open();
    TFakeClient overIPv6;
    // The port accepts IPv4 only, so a connect to the IPv6 loopback fails.
    EXPECT_FALSE(overIPv6.connectTo(listening, "::1"));
    EXPECT_EQ(statusLine(), QString("Listening on :%1 \u00b7 0 clients").arg(listening));
    auto client = connectClient(listening);
    // The count is singular for one client.
    EXPECT_EQ(statusLine(), QString("Listening on :%1 \u00b7 1 client").arg(listening));
}
