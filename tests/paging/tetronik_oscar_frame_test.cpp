/*
 * Drives the ESPA-X paging panel through its widgets and real TCP clients, checking the starting
 * controls, the fixed replies, the alarm list, the traffic recorder and the trace log file. Each
 * test starts the server with the start button and then talks to it with fake clients. Expected
 * replies are built from the protocol class, so this test and the protocol test check against the
 * same documents.
 */
#include "paging/tetronik_oscar_frame.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "bad_peers.h"
#include "core/event_list.h"
#include "fake_client.h"
#include "panel_test.h"
#include "platform/clock.h"
#include "platform/tcp_server.h"
#include "temp_folder.h"
#include "traffic_recorder.h"
#include "wait_until.h"

namespace {

// Every reply the panel sends ends with this pair, so each expected reply adds it; a request with
// no known marker gets only these two bytes.
const QByteArray kCRLF("\r\n");
const QByteArray kLogin(
    "<ESPA-X><REQ.LOGIN invokeID=\"0\"><LI-CLIENT>VANTRIX</LI-CLIENT></REQ.LOGIN></ESPA-X>");
const QByteArray kHeartbeat("<ESPA-X><REQ.HEARTBEAT invokeID=\"2798\"/></ESPA-X>");
const QByteArray kPageStart(
    "<ESPA-X><REQ.P-START invokeID=\"2796\"><CP-GROUPID>ICU-3</CP-GROUPID>"
    "<CP-TEXTMSG>Bed 7 Asystole</CP-TEXTMSG></REQ.P-START></ESPA-X>");

// Expected reply bodies: the ten-byte header followed by the matching document, as the protocol
// class produces them.
QByteArray loginReply() {
    return TTetronikOscarProtocol::header() + TTetronikOscarProtocol::loginDocument();
}
QByteArray heartbeatReply() {
    return TTetronikOscarProtocol::header() + TTetronikOscarProtocol::heartbeatDocument();
}
QByteArray pageStartReply() {
    return TTetronikOscarProtocol::header() + TTetronikOscarProtocol::pageStartDocument();
}

class TetronikOscarPanel : public TPanelTest<TTetronikOscarFrame> {
protected:
    TetronikOscarPanel() : TPanelTest(QStringLiteral("Tetronik Oscar")) {}

    // The number listenWith returns after the start button is used is the port the clients connect
    // to.
    quint16 start() { return listenWith("bStart"); }
};

}  // namespace

TEST_F(TetronikOscarPanel, ControlsStartAsTheServerPanelShowsThem) {
    EXPECT_EQ(control<QLabel>("Label1")->text(), "Port");
    EXPECT_EQ(control<QLineEdit>("ePort")->text(), "2023");
    EXPECT_EQ(control<QPushButton>("bStart")->text(), "Start");
    EXPECT_TRUE(control<QPushButton>("bStart")->isEnabled());
    EXPECT_EQ(control<QPushButton>("bStop")->text(), "Stop ");
    EXPECT_FALSE(control<QPushButton>("bStop")->isEnabled());
    EXPECT_EQ(control<QCheckBox>("cbBusy")->text(), "Reply as Busy");
    EXPECT_FALSE(control<QCheckBox>("cbBusy")->isChecked());
    EXPECT_FALSE(control<QCheckBox>("cbEnabled")->isVisible());
    auto* alarms = control<TEventList>("mAlarms");
    EXPECT_TRUE(alarms->isVisible());
    EXPECT_EQ(alarms->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(alarms->text().isEmpty());
    EXPECT_FALSE(server()->active());
}

TEST_F(TetronikOscarPanel, RequestsGetTheFixedRepliesAndPagesAreListedAndLogged) {
    TFakeClient client;
    ASSERT_TRUE(client.connectTo(start()));
    EXPECT_FALSE(control<QPushButton>("bStart")->isEnabled());
    EXPECT_TRUE(control<QPushButton>("bStop")->isEnabled());

    // 457 bytes is the 10-byte header, the 445-byte login document and the 2-byte line end.
    const QByteArray login = client.ask(kLogin, 457);
    EXPECT_EQ(login.size(), 457);
    EXPECT_EQ(login, loginReply() + kCRLF);
    // Index 9 is the header's last byte; it must arrive as the single byte 0x8F, not as some text
    // encoding of it.
    EXPECT_EQ(login[9], '\x8F');
    // 512 = 10 header bytes + a 500-byte padded document + 2 line-end bytes, for both heartbeat
    // and page start.
    EXPECT_EQ(client.ask(kHeartbeat, 512), heartbeatReply() + kCRLF);
    EXPECT_EQ(client.ask(kPageStart, 512), pageStartReply() + kCRLF);
    // Markers are matched case-sensitively, so this lowercase request is answered with the line
    // end alone.
    EXPECT_EQ(client.ask("<req.heartbeat/>", 2), kCRLF);

    auto* alarms = control<TEventList>("mAlarms");
    ASSERT_TRUE(waitUntil([&] { return !alarms->text().isEmpty(); }));
    // Only the page-start request adds a list line: the time, then the text message and the group
    // ID read from the request.
    EXPECT_EQ(alarms->text(), "14:05:33 MSG = Bed 7 Asystole Group ID = ICU-3");

    // Four requests and four replies; the reply to the unknown request is recorded as empty text,
    // and no entry holds the line end.
    ASSERT_TRUE(traffic.waitForCount(8));
    EXPECT_EQ(traffic.texts(),
              (QStringList{QString::fromLatin1(kLogin), QString::fromLatin1(loginReply()),
                           QString::fromLatin1(kHeartbeat), QString::fromLatin1(heartbeatReply()),
                           QString::fromLatin1(kPageStart), QString::fromLatin1(pageStartReply()),
                           "<req.heartbeat/>", ""}));

    QFile log(folder.filePath(QStringLiteral("log/Tetronik Oscar_trace_2022090614.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    // Eight traffic entries give eight lines; splitting on the final newline adds an empty ninth,
    // and each line keeps the carriage return of its line end.
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines[0], "14:05:33 : RX: 14:05:33 " + kLogin + "\r");
    // The header's control bytes are written spelled out in brackets, and the byte at index 9 is
    // written raw.
    EXPECT_EQ(lines[1], "14:05:33 : TX: 14:05:33 EX[NUL][NUL][STX][NUL][NUL][NUL][NUL]\x8F" +
                            TTetronikOscarProtocol::loginDocument() + "\r");
    EXPECT_EQ(lines[6], "14:05:33 : RX: 14:05:33 <req.heartbeat/>\r");
    EXPECT_EQ(lines[7], "14:05:33 : TX: 14:05:33 \r");
    EXPECT_EQ(lines[8], "");
}

TEST_F(TetronikOscarPanel, ClientsAreServedSideBySideAndStopKeepsThem) {
    const quint16 port = start();
    TFakeClient first, second;
    ASSERT_TRUE(first.connectTo(port));
    ASSERT_TRUE(second.connectTo(port));
    first.send(kHeartbeat);
    second.send(kLogin);
    ASSERT_TRUE(first.waitForBytes(512));
    ASSERT_TRUE(second.waitForBytes(457));
    EXPECT_EQ(first.takeReceived(), heartbeatReply() + kCRLF);
    EXPECT_EQ(second.takeReceived(), loginReply() + kCRLF);

    // Stopping closes only the listening socket: a new client is refused, while the connection
    // made before is still answered.
    click("bStop");
    EXPECT_FALSE(server()->active());
    EXPECT_TRUE(control<QPushButton>("bStart")->isEnabled());
    TFakeClient late;
    EXPECT_FALSE(late.connectTo(port));
    EXPECT_EQ(first.ask(kPageStart, 512), pageStartReply() + kCRLF);

    TFakeClient again;
    ASSERT_TRUE(again.connectTo(start()));
    EXPECT_EQ(again.ask(kLogin, 457), loginReply() + kCRLF);
}
