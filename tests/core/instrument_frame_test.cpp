/*
 * Exercises TInstrumentFrame, the panel a simulated instrument is built on. The tests cover its
 * header and fixed size, the Enable box that shows the body, and the traffic pane and hourly trace
 * file fed by ScriviMemo and ScriviLog. They also cover error reporting from handlers and child
 * objects, the status line that follows a watched server or client port, and the fault controls
 * created on first opening. TFixedClock pins the time so that stamps and file names are known, and
 * TProbeFrame exposes protected members to the tests.
 */
#include "core/instrument_frame.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "core/faults_box.h"
#include "core/picture_box.h"
#include "fake_client.h"
#include "fake_server.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/socket_port.h"
#include "platform/tcp_server.h"
#include "recording_dialogs.h"
#include "temp_folder.h"
#include "traffic_recorder.h"
#include "wait_until.h"

namespace {

// The fixed time the clock returns. Its hour, 14, chooses the trace file, and its time gives the
// 14.05.33 stamps.
const QDateTime k140533(QDate(2022, 9, 6), QTime(14, 5, 33));

// Opens the protected reporting operations to the tests.
class TProbeFrame : public TInstrumentFrame {
public:
    using TInstrumentFrame::TInstrumentFrame;
    QWidget* bodyArea() const { return body(); }
    using TInstrumentFrame::onEvent;
};

}  // namespace

TEST(InstrumentFrame, NameGivesComponentNameAndHeader) {
    TInstrumentFrame frame(" Medical ArticSun 5000 ");
    // The component name drops every space from the instrument name. InstrumentName and the header
    // keep the name exactly as given, including leading and trailing spaces.
    EXPECT_EQ(frame.objectName(), "MedicalArticSun5000");
    EXPECT_EQ(frame.InstrumentName(), " Medical ArticSun 5000 ");
    EXPECT_EQ(frame.findChild<QLabel*>("lInstrumentName")->text(), " Medical ArticSun 5000 ");
    // A new frame is 690 by 485, and its picture box already holds a picture.
    EXPECT_EQ(frame.size(), QSize(690, 485));
    EXPECT_TRUE(frame.findChild<TPictureBox*>("instrumentImage")->hasPicture());
}

TEST(InstrumentFrame, BodyShowsExactlyWhileEnableIsTicked) {
    TProbeFrame frame("Axis");
    frame.show();
    auto* enable = frame.findChild<QCheckBox*>("cbEnabled");
    auto* body = frame.findChild<QFrame*>("pBody");
    ASSERT_TRUE(enable && body);
    EXPECT_EQ(enable->text(), "Enable");
    // Enable starts unticked, so the body starts hidden, and each click flips both.
    EXPECT_FALSE(enable->isChecked());
    EXPECT_FALSE(body->isVisible());
    QTest::mouseClick(enable, Qt::LeftButton);
    EXPECT_TRUE(body->isVisible());
    QTest::mouseClick(enable, Qt::LeftButton);
    EXPECT_FALSE(body->isVisible());
}

TEST(InstrumentFrame, ScriviMemoPostsTheDottedTimeAndTheRawText) {
    TTrafficRecorder traffic;
    TFixedClock clock(k140533);
    TInstrumentFrame frame("Axis");
    // ScriviMemo stamps the time with dots and passes control characters such as CR LF through
    // raw.
    frame.ScriviMemo("ABC", true);
    frame.ScriviMemo("A\r\n", false);
    const auto entries = traffic.entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].text, "14.05.33 ABC");
    EXPECT_TRUE(entries[0].rx);
    EXPECT_EQ(entries[1].text, "14.05.33 A\r\n");
    EXPECT_FALSE(entries[1].rx);

    // The pane and the journal count a line by its characters: it must not hold more room.
    frame.ScriviMemo(QString(4105, 'x'), true);
    const QString big = traffic.entries().last().text;
    EXPECT_EQ(big.size(), 4114);
    EXPECT_LE(big.capacity(), big.size() + 16);
}

TEST(InstrumentFrame, ScriviLogWritesThePrintableLineToTheHourlyTraceFile) {
    TTempWorkingFolder folder;
    TFixedClock clock(k140533);
    TInstrumentFrame frame("Dedalus Ormaweb");
    frame.ScriviLog("ABC\r\n", false);
    frame.ScriviLog("Q", true);
    // The trace file sits in log under the working folder. It is named after the instrument, then
    // _trace_, then the clock's date and hour.
    QFile file(folder.filePath("log/Dedalus Ormaweb_trace_2022090614.log"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Each line holds the time, TX or RX by the flag (false gives TX), the time again, and the
    // text with CR and LF spelled out. The file's own line end is CR LF.
    EXPECT_EQ(file.readAll(), "14:05:33 : TX: 14:05:33 ABC[CR][LF]\r\n14:05:33 : RX: 14:05:33 Q\r\n");
}

TEST(InstrumentFrame, BodyGrowsToShowItsControlsWholeWithoutAScrollBarOfItsOwn) {
    TProbeFrame frame("Axis");
    // A label far below the body's visible area. At y 900 with height 20, its bottom edge is at
    // 920.
    auto* far = new QLabel("far", frame.bodyArea());
    far->setGeometry(600, 900, 40, 20);
    frame.show();
    QTest::mouseClick(frame.findChild<QCheckBox*>("cbEnabled"), Qt::LeftButton);
    QTest::qWait(20);
    // The body's minimum height grows to 920 to take in the label, and the frame's adds the header
    // height on top. The width stays 690 and no scroll area is created.
    EXPECT_GE(frame.bodyArea()->minimumSizeHint().height(), 920);
    EXPECT_GE(frame.minimumSizeHint().height(), frame.findChild<QWidget*>("pHeader")->height() + 920);
    EXPECT_EQ(frame.wholeSize().width(), 690);
    EXPECT_TRUE(frame.findChildren<QScrollArea*>().isEmpty());
}

TEST(InstrumentFrame, AnErrorInAHandlerNamesTheInstrumentAndStaysInTheStatusLine) {
    TRecordingDialogs::instance().clear();
    TProbeFrame frame("GE Carescape B650");
    auto* button = new QPushButton("Go", &frame);
    // onEvent wraps the handler. An exception thrown inside it becomes an error dialog prefixed
    // with the instrument name, and its message stays in the status label after "Last error:".
    frame.onEvent(button, &QPushButton::clicked,
                  [] { throw TSocketError("Cannot listen on TCP port 5123: taken"); });
    frame.show();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(TRecordingDialogs::instance().errors(),
              QStringList{"GE Carescape B650: Cannot listen on TCP port 5123: taken"});
    EXPECT_EQ(frame.findChild<QLabel*>("lConnection")->text(),
              "Last error: Cannot listen on TCP port 5123: taken");
}

TEST(InstrumentFrame, AnErrorRaisedInsideAComponentNamesThePanelThatHoldsIt) {
    TRecordingDialogs::instance().clear();
    TInstrumentFrame frame("NK Pager Gateway");
    auto* channel = new QObject(&frame);
    auto* queue = new QObject(channel);
    // reportFor walks up the parents from queue through channel to the frame, so the instrument
    // name prefixes the message. An object with no frame above it reports the bare text.
    TInstrumentFrame::reportFor(queue, "Cannot send: the socket port is not open");
    QObject orphan;
    TInstrumentFrame::reportFor(&orphan, "no panel");
    EXPECT_EQ(TRecordingDialogs::instance().errors(),
              QStringList({"NK Pager Gateway: Cannot send: the socket port is not open", "no panel"}));
    // The status label updates on refreshStatus, which picks up the error reported through the
    // child object.
    frame.refreshStatus();
    EXPECT_EQ(frame.findChild<QLabel*>("lConnection")->text(),
              "Last error: Cannot send: the socket port is not open");
}

TEST(InstrumentFrame, StatusLineFollowsAWatchedServer) {
    TInstrumentFrame frame("Axis");
    auto* server = new TTcpServer(&frame);
    // Each accepted connection's handler waits up to 50 ms for input.
    server->setOnExecute([](TTcpConnection& connection) { connection.waitForInput(50); });
    frame.watch(server);
    auto status = [&] {
        frame.refreshStatus();
        return frame.findChild<QLabel*>("lConnection")->text();
    };
    EXPECT_EQ(status(), "Not listening");
    // Port 0 lets the system choose a free port, which listeningPort reads back.
    server->listenOn(0);
    const quint16 port = server->listeningPort();
    // The status line joins the port and the client count with a middle dot. Exactly one client
    // takes the singular.
    EXPECT_EQ(status(), QString("Listening on :%1 \u00b7 0 clients").arg(port));
    TFakeClient one, two;
    ASSERT_TRUE(one.connectTo(port));
    ASSERT_TRUE(two.connectTo(port));
    // Connections are accepted asynchronously, so the status is polled until both clients are
    // counted.
    EXPECT_TRUE(waitUntil([&] { return status() == QString("Listening on :%1 \u00b7 2 clients").arg(port); }))
        << status().toStdString();
    two.close();
    EXPECT_TRUE(waitUntil([&] { return status() == QString("Listening on :%1 \u00b7 1 client").arg(port); }))
        << status().toStdString();
    server->deactivate();
    EXPECT_EQ(status(), "Not listening");
}

TEST(InstrumentFrame, StatusLineFollowsAWatchedClientPort) {
    TInstrumentFrame frame("eGateway7");
    auto* port = new TSocketPort(&frame);
    frame.watch(port);
    auto status = [&] {
        frame.refreshStatus();
        return frame.findChild<QLabel*>("lConnection")->text();
    };
    EXPECT_EQ(status(), "Not connected");
    TFakeServer middleware;
    const quint16 listening = middleware.listen();
    port->setRemoteAddress("127.0.0.1");
    port->setRemotePort(QString::number(listening));
    port->open();
    // The connect completes asynchronously. Once it has, the status names the remote address and
    // port.
    EXPECT_TRUE(waitUntil([&] { return status() == QString("Connected to 127.0.0.1:%1").arg(listening); }))
        << status().toStdString();
    port->close();
    EXPECT_EQ(status(), "Not connected");
}

TEST(InstrumentFrame, FaultControlsAreMadeWhenTheGroupFirstOpens) {
    TInstrumentFrame frame("Dedalus Ormaweb");
    // faults(true) asks for the HL7 faults while the group is still folded.
    TFaultsBox* faults = frame.faults(true);
    // Folded and never opened, the group plays nothing and holds no controls.
    EXPECT_EQ(frame.findChild<QLineEdit*>("eFaultDelay"), nullptr);
    // With no controls yet, the profile reads as every fault off, including a delay of 0.
    EXPECT_EQ(faults->profile().delayMs, 0);
    frame.findChild<QToolButton*>("bFaults")->click();
    auto* delay = frame.findChild<QLineEdit*>("eFaultDelay");
    ASSERT_NE(delay, nullptr);
    delay->setText("250");
    EXPECT_EQ(faults->profile().delayMs, 250);
    // The HL7 faults asked for before the controls existed are there.
    EXPECT_FALSE(frame.findChild<QComboBox*>("cbFaultAck")->isHidden());
    frame.findChild<QComboBox*>("cbFaultAck")->setCurrentText("AE");
    EXPECT_EQ(faults->profile().ackCode, "AE");
    // makeControls returns false when the controls already exist.
    EXPECT_FALSE(faults->makeControls());
}

TEST(InstrumentFrame, ANarrowPanelKeepsItsDeviceNameWholeInTheHeader) {
    TInstrumentFrame frame("QualcommLife Capsule Smartlinx");
    auto* header = frame.findChild<QLabel*>("lInstrumentName");
    // The instrument's name gives way to the device's own where the panel is narrow.
    for (const auto& [width, elided] : {std::pair{690, false}, std::pair{277, true}}) {
        frame.setFixedWidth(width);
        frame.setDeviceName("Capsule20");
        const std::string text = header->text().toStdString();
        EXPECT_TRUE(header->text().endsWith("  (Capsule20)")) << text;
        EXPECT_EQ(header->text().contains(u'\u2026'), elided) << text;
        EXPECT_LE(header->geometry().right(), width) << text;
        EXPECT_EQ(header->toolTip(), "QualcommLife Capsule Smartlinx  (Capsule20)");
    }
}
