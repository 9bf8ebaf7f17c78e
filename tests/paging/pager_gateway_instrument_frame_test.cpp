/*
 * Exercises TPagerGatewayInstrumentFrame, the panel that sends pager notifications over HTTP,
 * against a TFakeServer standing in for the gateway. Each request goes out as a header block, and
 * its TPagerSendQueue then pauses a second before the body and holds later requests until the
 * current one is done. Most tests therefore check the header and end the pause by hand through
 * sendPaused. Buttons send stored templates or an alarm built from the form; in folder mode the
 * panel scans captured ALARM files, filters them, and its alarm timer cycles through the distinct
 * codes they carry. Button6 writes the settings file; it is read at creation only under a
 * KestrelBox executable path, and again when Enable is cleared.
 */
#include "paging/pager_gateway_instrument_frame.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/frame_factory.h"
#include "core/wait_form.h"
#include "fake_server.h"
#include "paging/pager_send_queue.h"
#include "paging/pager_templates.h"
#include "panel_test.h"
#include "platform/app_context.h"
#include "platform/clock.h"
#include "recording_dialogs.h"
#include "temp_folder.h"
#include "traffic_recorder.h"
#include "wait_until.h"

namespace {

const QString kName = QStringLiteral("NK Pager Gateway");
// The namespace that a cancel request names in its CancelPagerNotification element.
const QString kService = QStringLiteral("http://nkgsps.tessaly.example/nkgsps/2009/1.0");

// The stored header block, byte for byte. Manual alarms with different bodies all arrive after
// this same block, so its Host and Content-Length follow neither the port in use nor the body
// actually sent.
const QByteArray kHeader =
    "POST / HTTP/1.1\r\n"
    "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; MS Web Services Client Protocol 4.0.30319.42000)\r\n"
    "Content-Type: text/xml; charset=utf-8\r\n"
    "SOAPAction: \"http://nkgsps.tessaly.example/nkgsps/2009/1.0/SendPagerNotification\"\r\n"
    "Host: 192.168.10.20:8080\r\n"
    "Content-Length: 506\r\n"
    "Expect: 100-continue\r\n"
    "Connection: Keep-Alive\r\n";

// The stored body of the debug SpO2 start, ending in CR LF like every body sent as text.
const QByteArray kStartSpO2 =
    "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
    "<SendPagerNotification xmlns=\"http://nkgsps.tessaly.example/nkgsps/2009/1.0\"><AlertPagerInfo>"
    "<RequestID>{32C5D8A5-2C40-4429-B984-2BF44091601B}</RequestID><SourceToken>G7 2ND GEN</SourceToken>"
    "<Description>G7 2ND GEN|ULVO TEST|0815|SpO2=81|ICU|W</Description></AlertPagerInfo>"
    "</SendPagerNotification></s:Body></s:Envelope>\r\n";

// A captured alarm file: HTTP lines in front, the envelope, the image element on the last line.
QByteArray alarmFile(const QString& id, const QString& description, bool imageLast = true) {
    // With imageLast, the image element follows the closing tags on the last line, where the scan
    // looks for it. Otherwise the closing tags follow it on a line of their own.
    QByteArray text =
        "POST / HTTP/1.1\r\nHost: gateway\r\n\r\n<s:Envelope><s:Body><SendPagerNotification>"
        "<AlertPagerInfo><RequestID>" +
        id.toLatin1() + "</RequestID><SourceToken>ICU-001</SourceToken><Description>" +
        description.toLatin1() + "</Description>\r\n";
    const QByteArray image = "<ImageInfo><ImageData>iVBORw0KGgo=</ImageData></ImageInfo>";
    const QByteArray end = "</AlertPagerInfo></SendPagerNotification></s:Body></s:Envelope>";
    return imageLast ? text + end + image + "\r\n" : text + image + "\r\n" + end + "\r\n";
}

// Like waitUntil, but never sleeping between events, so the fake gateway reads each chunk
// the moment it arrives and its arrival times can be compared.
bool waitAwake(const std::function<bool()>& done, std::chrono::milliseconds deadline = 5s) {
    QDeadlineTimer timer(deadline);
    // The 10 ms timer keeps posting events, so WaitForMoreEvents returns often enough to check the
    // deadline even when the connection is quiet.
    QTimer wake;
    wake.start(10);
    while (!done()) {
        if (timer.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The file as the panel keeps and sends it: each line followed by CR.
QByteArray asSent(const QByteArray& file) {
    return QByteArray(file).replace("\r\n", "\r");
}

class PagerPanelTest : public TPanelTest<TPagerGatewayInstrumentFrame> {
protected:
    PagerPanelTest() : TPanelTest(kName) {}

    // Runs before the panel is built. The drive root puts the trace folder zephlen/temp and the
    // alarm folder inside a temporary directory, and the fake gateway listens so its port can be
    // typed into ePort.
    void beforePanel() override {
        qputenv("TESSALY_DRIVE_ROOT", fRoot.path().toLocal8Bit());
        ASSERT_TRUE(QDir(fRoot.path()).mkpath("zephlen/temp"));
        ASSERT_TRUE(QDir(fRoot.path()).mkpath("alarms"));
        TAppContext::setExecutablePath(folder.filePath("tester"));
        fServer.listen();
    }
    // The drive root is cleared after the base teardown, so later tests do not see it.
    void TearDown() override {
        TPanelTest::TearDown();
        qunsetenv("TESSALY_DRIVE_ROOT");
    }

    // A new panel pointed at the fake gateway; prepare runs before Enable is ticked.
    void open(const QStringList& arguments = {}, const std::function<void()>& prepare = {}) {
        // Arguments are set before the panel is made. "debug", in either case, shows the debug
        // controls and COPY turns on copy mode.
        TAppContext::setArguments(arguments);
        makePanel();
        edit("ePort")->setText(QString::number(fServer.port()));
        if (prepare) prepare();
        // Ticking Enable is the activation; in folder mode it also runs the scan.
        click("cbEnabled");
    }

    QCheckBox* box(const char* name) const { return control<QCheckBox>(name); }
    QTimer* timer(const char* name) const { return control<QTimer>(name); }
    QString label(const char* name) const { return control<QLabel>(name)->text(); }
    // isVisibleTo the panel, so a control counts as shown even while the panel has no window of
    // its own on screen.
    bool shown(const char* name) const { return control<QWidget>(name)->isVisibleTo(panel.get()); }
    void chooseRadio(const char* name) {
        auto* radio = control<QAbstractButton>(name);
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(8, radio->height() / 2));
    }

    // The header block has gone out: end its pause and take header and body off the wire.
    QByteArray sendPaused(const QByteArray& header = kHeader, const QByteArray& ending = "Envelope>\r\n") {
        EXPECT_TRUE(fServer.waitForBytes(header.size())) << fServer.received().size();
        EXPECT_EQ(fServer.received(), header);
        TPagerSendQueue& queue = panel->sendQueue();
        EXPECT_TRUE(queue.pausing());
        // Every request waits 1000 ms between its header block and its body. endPause ends the
        // wait at once, so tests need not sleep.
        EXPECT_EQ(queue.pauseTimer()->interval(), 1000);
        queue.endPause();
        EXPECT_TRUE(waitUntil([&] { return fServer.received().endsWith(ending); }))
            << fServer.received().right(80).toStdString();
        // takeReceived empties the server buffer, so the next request is compared from its first
        // byte; the header is cut off and only the body is returned.
        return fServer.takeReceived().mid(header.size());
    }
    // A body read as one line ends without a line end.
    QByteArray sendPausedOneLine() { return sendPaused(kHeader, "Envelope>"); }

    void writeAlarm(const QString& name, const QByteArray& bytes) const {
        QFile file(QDir(fRoot.path()).filePath("alarms/" + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QString alarmFolder() const { return fRoot.path() + "/alarms/"; }
    // Folder mode over the test's alarm folder, scanned at activation.
    void openFolder(const QString& filter, const QStringList& arguments = {}) {
        // Ticking sManualy before Enable switches to folder mode, so the scan runs as part of the
        // activation.
        open(arguments, [&] {
            edit("EditALarm")->setText(alarmFolder());
            edit("eFilter")->setText(filter);
            click("sManualy");
        });
    }
    // Sent folder alarms are traced to a per-day DIDO_yyyy_MM_dd.csv file. "<missing>" tells a
    // missing file apart from an empty one.
    QByteArray trace(const QDate& date) const {
        QFile file(fRoot.path() + "/zephlen/temp/DIDO_" + date.toString("yyyy_MM_dd") + ".csv");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Writes Kestrelbox.ini into the folder of the executable path set in beforePanel, with CR LF
    // after every line, as Button6 writes it.
    void writeSettings(const QList<QByteArray>& lines) const {
        QFile file(folder.filePath("Kestrelbox.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lines.join("\r\n") + "\r\n");
    }

    QTemporaryDir fRoot;
    TfrmWait fWait;
    TFakeServer fServer;
};

// ---- requests by hand ----

TEST_F(PagerPanelTest, StartSpO2GoesOutAsHeaderBlockThenASecondLaterTheEnvelope) {
    // waitAwake is used instead of waitUntil, so the fake gateway stamps each chunk on arrival and
    // the gap between header and body can be measured.
    open({"debug"});
    click("btnSpO2");
    ASSERT_TRUE(waitAwake([&] { return fServer.received().size() >= kHeader.size() + kStartSpO2.size(); }));
    runEventLoop(50ms);
    EXPECT_EQ(fServer.received(), kHeader + kStartSpO2);
    // Measured on a connection that is up: a fresh one is accepted late by the fake gateway.
    click("btnSpO2");
    ASSERT_TRUE(
        waitAwake([&] { return fServer.received().size() >= 2 * (kHeader.size() + kStartSpO2.size()); }));
    const qsizetype second = kHeader.size() + kStartSpO2.size();
    // The last header byte and the first body byte of the second request; they must arrive at
    // least the one-second pause apart.
    const auto header = fServer.arrivalOf(second + kHeader.size() - 1);
    const auto body = fServer.arrivalOf(second + kHeader.size());
    ASSERT_TRUE(header && body);
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(*body - *header).count(), 1000);

    // The four transmitted chunks are recorded first. Each reply from the gateway then adds one
    // received entry, so the count grows by one per reply.
    ASSERT_TRUE(traffic.waitForCount(4));
    fServer.send("HTTP/1.1 100 Continue\r\n\r\n");
    ASSERT_TRUE(traffic.waitForCount(5));
    fServer.send("HTTP/1.1 200 OK\r\n\r\n<SendPagerNotificationResponse/>");
    ASSERT_TRUE(traffic.waitForCount(6));
    const QList<TTrafficRecorder::Entry> entries = traffic.entries();
    EXPECT_EQ(traffic.texts(),
              QStringList({kHeader, kStartSpO2, kHeader, kStartSpO2, "HTTP/1.1 100 Continue\r\n\r\n",
                           "HTTP/1.1 200 OK\r\n\r\n<SendPagerNotificationResponse/>"}));
    // Entries 0 to 3 are transmissions, and entries 4 and 5 are receptions.
    for (int i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i].rx, i >= 4) << i;
    // Both requests and both replies went over one kept-alive connection.
    EXPECT_EQ(fServer.connectionCount(), 1);
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
}

TEST_F(PagerPanelTest, ASecondRequestWaitsForTheFirstToFinish) {
    open({"debug"});
    click("btnSpO2");
    click("SendHeart");
    click("btnSpO2stop");
    const QByteArray heartBeat = TPagerTemplates::asText("MemoHeartBeat2").toLatin1();
    const QByteArray stop = TPagerTemplates::asText("MemoStopSpO2").toLatin1();
    // Each stream is what must have arrived before the current pause ends: first the lone header,
    // then each body followed at once by the next queued header.
    const QList<QByteArray> expected = {kHeader, kHeader + kStartSpO2 + kHeader,
                                        kHeader + kStartSpO2 + kHeader + heartBeat + kHeader,
                                        kHeader + kStartSpO2 + kHeader + heartBeat + kHeader + stop};
    for (const QByteArray& stream : expected) {
        ASSERT_TRUE(fServer.waitForBytes(stream.size()));
        runEventLoop(20ms);
        EXPECT_EQ(fServer.received(), stream) << "each header waits for the body before it";
        // Ending a pause lets the held body go out, and the next queued request then sends its
        // header block.
        panel->sendQueue().endPause();
    }
    // Once the last body is out, nothing is queued and no pause runs.
    EXPECT_EQ(panel->sendQueue().waiting(), 0u);
    EXPECT_FALSE(panel->sendQueue().pausing());
}

TEST_F(PagerPanelTest, ManualAlarmsFillTheFormAndRememberTheirIdForTheCancel) {
    struct Case {
        const char* button;
        const char* status;
        const char* image;
        const char* code;
        const char* department;
        const char* description;
        const char* id;
        bool withImage;
    };
    // Traced from the cases: a start with the image radio on Yes sends Asystole with an image, and
    // with No it sends SpO2=91 without one. A start carries the department (1 when empty) and the
    // letter of the status code before "=" (empty for <empty>). A stop puts E in that place and 1
    // as department, and a silence start puts B. Only the first case carries an image. Each kind
    // of alarm has its own fixed RequestID, which LastAlarm keeps for the next cancel.
    const Case cases[] = {
        {"bSendAlarm", "rbStart", "rbImageYes", "<empty>", "", "IPS4|SELO PRAN|12345|Asystole|1||542621195",
         "{8B1D19E9-C9A4-400A-B556-96F42DE43A77}", true},
        {"bSendAlarm", "rbStart", "rbImageNo", "W=Warning", "ICU",
         "IPS4|SELO PRAN|12345|SpO2=91|ICU|W|542621195", "{8B1D19E9-C9A4-400A-B556-96F42DE43A77}", false},
        {"bSendAlarm", "rbStop", "rbImageYes", "W=Warning", "ICU",
         "IPS4|SELO PRAN|12345|Asystole|1|E|542621195", "{6FE96D4B-5FA4-46C4-A9D2-5B1DDDCA5D16}", false},
        {"bSilence", "rbStart", "rbImageYes", "C=Crisis", "", "IPS4|SELO PRAN|12345|Silence|1|B|542621195",
         "{585A6BD9-0BF2-47C7-A389-87B091BE48BD}", false},
        {"bSilence", "rbStop", "rbImageNo", "<empty>", "", "IPS4|SELO PRAN|12345|Silence|1|E|542621195",
         "{C7B53F17-38E5-4D82-B212-3F26F886B5E1}", false},
    };
    // The fixed clock makes the hh:mm:ss.zzz prefix of LabelAlarm predictable: 65 ms shows as
    // .065.
    TFixedClock clock(QDateTime(QDate(2024, 3, 1), QTime(9, 8, 7, 65)));
    open({"debug"});
    click("SendCancel");
    // No alarm has been sent yet, so LastAlarm is empty and the cancel names an empty RequestId.
    EXPECT_TRUE(sendPaused().contains("<RequestId></RequestId>")) << "nothing to cancel yet";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        chooseRadio(c.status);
        chooseRadio(c.image);
        control<QComboBox>("cStatus")->setCurrentText(QLatin1String(c.code));
        edit("eDep")->setText(QLatin1String(c.department));
        click(c.button);
        const QByteArray body = sendPausedOneLine();
        EXPECT_TRUE(body.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope"));
        EXPECT_TRUE(body.contains(QByteArray("<Description>") + c.description + "</Description>"));
        EXPECT_TRUE(body.contains("<SourceToken>IPS4</SourceToken>"));
        EXPECT_EQ(body.contains("<ImageData>"), c.withImage);
        EXPECT_FALSE(body.contains('\r') || body.contains('\n')) << "joined or one line: no line end";
        EXPECT_EQ(panel->LastAlarm(), QLatin1String(c.id));
        EXPECT_EQ(label("LabelAlarm"), QStringLiteral("09:08:07.065|") + QLatin1String(c.description));

        click("SendCancel");
        // The cancel goes out as text under a soap: prefix and ends in CR LF, unlike the one-line
        // alarm before it.
        const QByteArray cancel = sendPaused();
        EXPECT_TRUE(cancel.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope"));
        EXPECT_TRUE(cancel.contains(QByteArray("<CancelPagerNotification xmlns=\"") + kService.toLatin1() +
                                    "\"><RequestId>" + c.id + "</RequestId>"));
        EXPECT_TRUE(cancel.endsWith("</soap:Envelope>\r\n"));
    }
}

TEST_F(PagerPanelTest, FixedTemplatesGoOutAsStoredAndLeaveTheLastAlarmAlone) {
    struct Case {
        const char* button;
        const char* id;
        bool asText;
    };
    // Templates marked asText go out with their stored line breaks and a final CR LF; the last two
    // go out as one line with no line end. None carries an XML declaration, and none sets
    // LastAlarm.
    const Case cases[] = {
        {"btnAll", "<RequestID>{FB20B6DC-13A3-4431-9A49-966F692E4FDF}</RequestID>", true},
        {"SIL", "<RequestId>{FB20B6DC-13A3-4431-9A49-966F692E4FDF}</RequestId>", true},
        {"btnSpO2stop", "<RequestID>{BB5F2BE4-49B4-42CD-93EC-60BCA7C7C9A9}</RequestID>", true},
        {"btnVPC", "<RequestID>{F7140388-EC2B-448D-B23B-50EE0743523B}</RequestID>", true},
        {"btnVPCStop", "<RequestID>{AF884B32-0352-4A91-9727-EBB3188599EF}</RequestID>", true},
        {"btnVitrac", "<RequestID>{6367FB99-AF78-4D21-B349-BFAECE1BA3EB}</RequestID>", true},
        {"btnVitracStop", "<RequestID>{9F14E6BF-E884-49ED-80CE-53CB49B6CF8A}</RequestID>", true},
        {"SendHeart", "<RequestId>Heartbeat</RequestId>", true},
        {"btnSilenceAlarm", "<RequestID>{D1A1E44E-F7AE-40AC-8536-686043A3A6B7}</RequestID>", false},
        {"btnAlarmCancel", "<RequestID>{D1A1E44E-F7AE-40AC-8536-686043A3A6B7}</RequestID>", false},
    };
    open({"debug"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        click(c.button);
        const QByteArray body = c.asText ? sendPaused() : sendPausedOneLine();
        EXPECT_TRUE(body.contains(c.id));
        EXPECT_TRUE(body.startsWith("<s:Envelope xmlns:s=")) << "no XML declaration";
        EXPECT_EQ(body.endsWith("</s:Envelope>\r\n"), c.asText);
    }
    EXPECT_EQ(panel->LastAlarm(), "");
    // The picture templates keep their stored line breaks inside the image data.
    click("btnAll");
    const QByteArray all = sendPaused();
    EXPECT_EQ(all, TPagerTemplates::asText("MemoAll").toLatin1());
    EXPECT_GT(all.indexOf("\r\n"), all.indexOf("<ImageData>"));
    EXPECT_LT(all.indexOf("\r\n"), all.indexOf("</ImageData>"));
}

TEST_F(PagerPanelTest, MonitorNorvaneSendsTwoNotificationsThenStops) {
    open({"debug"});
    // bMonitor arms TimerMonitor at 100 ms. The test then calls the timer handler itself instead
    // of waiting for it.
    click("bMonitor");
    QTimer* monitor = timer("TimerMonitor");
    EXPECT_TRUE(monitor->isActive());
    EXPECT_EQ(monitor->interval(), 100);
    panel->TimerMonitorTimer();
    // The handler stops the timer while it sends and restarts it at 4000 ms after the first
    // notification. After the second notification it stays off, so 150 ms later nothing more has
    // arrived.
    EXPECT_FALSE(monitor->isActive()) << "off while it sends";
    const QByteArray first = sendPausedOneLine();
    EXPECT_EQ(first, TPagerTemplates::oneLine("MemoMonitor", 1).toLatin1());
    EXPECT_TRUE(first.contains("<Description>ICU-001|VMX|1|HR=80</Description>"));
    // For monitor notifications, LabelAlarm shows the whole sent body.
    EXPECT_EQ(label("LabelAlarm"), QString::fromLatin1(first));
    EXPECT_TRUE(monitor->isActive());
    EXPECT_EQ(monitor->interval(), 4000);
    panel->TimerMonitorTimer();
    const QByteArray second = sendPausedOneLine();
    EXPECT_TRUE(second.contains("<Description>ICU-001|VMX|1|Brady C</Description>"));
    EXPECT_FALSE(monitor->isActive());
    EXPECT_EQ(monitor->interval(), 4000);
    runEventLoop(150ms);
    EXPECT_TRUE(fServer.received().isEmpty());
}

TEST_F(PagerPanelTest, HeartBeatTimerFollowsItsSwitch) {
    open();
    QTimer* heartBeat = timer("TimerHeartBeat");
    EXPECT_FALSE(heartBeat->isActive());
    // Ticking AutoHeartBeat starts a 10 s timer whose handler sends the stored MemoHeartBeat2
    // template; unticking stops it.
    click("AutoHeartBeat");
    EXPECT_TRUE(heartBeat->isActive());
    EXPECT_EQ(heartBeat->interval(), 10000);
    panel->TimerHeartBeatTimer();
    EXPECT_EQ(sendPaused(), TPagerTemplates::asText("MemoHeartBeat2").toLatin1());
    click("AutoHeartBeat");
    EXPECT_FALSE(heartBeat->isActive());
}

// ---- automatic alarms ----

TEST_F(PagerPanelTest, FolderCodesCycleThroughTheFirstAlarmCarryingEach) {
    // Files 1 and 3 share the code HR=80, so the codes are HR=80 and Brady C. Each tick sends the
    // first alarm that holds the next code, giving {1}, {2}, {1}, {2}. EditInc shows the 1-based
    // place of the sent alarm in AlarmsList.
    writeAlarm("ALARM_1.xml", alarmFile("{1}", "ICU-001|VMX|1|HR=80"));
    writeAlarm("alarm_2.XML", alarmFile("{2}", "ICU-001|VMX|1|Brady C"));
    writeAlarm("ALARM_3.xml", alarmFile("{3}", "ICU-001|VMX|1|HR=80"));
    openFolder("icu");
    // Folder mode hides the manual form pBody and shows the folder field.
    EXPECT_FALSE(shown("pBody"));
    EXPECT_TRUE(shown("EditALarm"));
    ASSERT_EQ(panel->AlarmsList().size(), 3);
    EXPECT_EQ(panel->CodeAlarms(), QStringList({"HR=80", "Brady C"}));
    EXPECT_EQ(edit("eTotal")->text(), "3");
    // After the scan the wait window is closed but keeps its last message.
    EXPECT_FALSE(fWait.isVisible());
    EXPECT_EQ(fWait.pMessage->text(), "Load alarms 3");
    // FirstTime is cleared once a scan reaches its end; a scan that stops early leaves it set.
    EXPECT_FALSE(panel->FirstTime());

    // Ticking AutoAlarm sends the first alarm at once, so the first pass of the loop only reads
    // it; later passes call the timer handler directly.
    box("AutoAlarm")->setChecked(true);
    EXPECT_TRUE(timer("TimerAlarm")->isActive());
    const QByteArray header2 = TPagerTemplates::asText("Memohttp2").toLatin1();
    QStringList sentIds;
    QStringList positions;
    for (int tick = 0; tick < 4; ++tick) {
        if (tick > 0) panel->TimerAlarmTimer();
        // Folder alarms use the Memohttp2 header, and their body, kept with CR line ends, ends at
        // the image element's line.
        const QByteArray body = sendPaused(header2, "</ImageInfo>\r");
        // The three characters after <RequestID> are the id, {1} or {2} here.
        sentIds << QString::fromLatin1(body.mid(body.indexOf("<RequestID>") + 11, 3));
        positions << edit("EditInc")->text();
    }
    EXPECT_EQ(sentIds, QStringList({"{1}", "{2}", "{1}", "{2}"}));
    EXPECT_EQ(positions, QStringList({"1", "2", "1", "2"}));
    EXPECT_EQ(panel->LastAlarm(), "{2}");
}

TEST_F(PagerPanelTest, CodesOutliveARescanAndACodeWithoutAlarmFallsBackToTheFirst) {
    writeAlarm("ALARM_a.xml", alarmFile("{a}", "ICU-001|X|1|HR=80"));
    writeAlarm("ALARM_b.xml", alarmFile("{b}", "BED-002|X|1|Brady"));
    writeAlarm("ALARM_c.xml", alarmFile("{c}", "BED-003|X|1|Tachy"));
    openFolder("ICU");
    // Rescanning with the filter BED replaces AlarmsList with b and c, but appends their codes to
    // the HR=80 left by the first scan.
    edit("eFilter")->setText("BED");
    panel->LoadAlarmMemory();
    ASSERT_EQ(panel->AlarmsList().size(), 2);
    EXPECT_EQ(panel->CodeAlarms(), QStringList({"HR=80", "Brady", "Tachy"})) << "emptied at activation only";
    const QByteArray header2 = TPagerTemplates::asText("Memohttp2").toLatin1();
    QStringList sent;
    // Traced: no listed alarm carries HR=80, so the first one, {b} at place 1, goes; Brady then
    // finds {b}, and Tachy finds {c} at place 2.
    for (int tick = 0; tick < 3; ++tick) {
        panel->TimerAlarmTimer();
        const QByteArray body = sendPaused(header2, "</ImageInfo>\r");
        sent << QString::fromLatin1(body.mid(body.indexOf("<RequestID>") + 11, 3)) + edit("EditInc")->text();
    }
    EXPECT_EQ(sent, QStringList({"{b}1", "{b}1", "{c}2"}));
}

// An alarm without a description and one whose description ends at its third bar both
// give an empty code; it takes its turn in the cycle like any other.
TEST_F(PagerPanelTest, AnEmptyCodeTakesItsTurnAndSendsTheFirstAlarm) {
    QByteArray withoutDescription = alarmFile("{1}", "gone");
    withoutDescription.replace("<Description>gone</Description>", "");
    writeAlarm("ALARM_1.xml", withoutDescription);
    writeAlarm("ALARM_2.xml", alarmFile("{2}", "ICU-001|P|1|HR=80"));
    writeAlarm("ALARM_3.xml", alarmFile("{3}", "ICU-001|P|1|"));
    openFolder("ICU");
    // Both the file without a description and the one ending at its third bar give an empty code,
    // and addCode keeps each empty one.
    EXPECT_EQ(panel->CodeAlarms(), QStringList({"", "HR=80", ""}));
    box("AutoAlarm")->setChecked(true);
    const QByteArray header2 = TPagerTemplates::asText("Memohttp2").toLatin1();
    QStringList sent;
    for (int tick = 0; tick < 5; ++tick) {
        if (tick > 0) panel->TimerAlarmTimer();
        const QByteArray body = sendPaused(header2, "</ImageInfo>\r");
        sent << QString::fromLatin1(body.mid(body.indexOf("<RequestID>") + 11, 3)) + edit("EditInc")->text();
    }
    // Traced: an empty code is found in no alarm, so it falls back to {1}; HR=80 finds {2}. After
    // three ticks the cycle starts again at the first empty code.
    EXPECT_EQ(sent, QStringList({"{1}1", "{2}2", "{1}1", "{1}1", "{2}2"}));
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
}

// The gateway would read a header that announces a body that never comes.
TEST_F(PagerPanelTest, AnAlarmTooLargeForTheOutputBufferIsRefusedBeforeItsHeader) {
    // 300 KiB of image data make the alarm far larger than the 10000 that the error names.
    const QByteArray big =
        alarmFile("{9}", "ICU-001|P|1|HR=80").replace("iVBORw0KGgo=", QByteArray(300 * 1024, 'A'));
    writeAlarm("ALARM_big.xml", big);
    openFolder("ICU");
    ASSERT_EQ(panel->AlarmsList().size(), 1);
    box("AutoAlarm")->setChecked(true);
    EXPECT_TRUE(timer("TimerAlarm")->isActive()) << "the cycle goes on";
    runEventLoop(200ms);
    // No connection is made, so the alarm is refused before even its header is sent.
    EXPECT_EQ(fServer.connectionCount(), 0);
    EXPECT_EQ(fServer.received(), QByteArray());
    EXPECT_FALSE(panel->sendQueue().pausing());
    ASSERT_EQ(errors().size(), 1);
    const QString error = errors().first();
    EXPECT_TRUE(error.startsWith(kName + ": ")) << error.toStdString();
    EXPECT_TRUE(error.contains(QString::number(asSent(big).size()))) << error.toStdString();
    EXPECT_TRUE(error.contains("10000")) << error.toStdString();
    // LabelAlarm keeps "-", the trace gets no line and LastAlarm stays empty: nothing about the
    // refused alarm counts as sent.
    EXPECT_EQ(label("LabelAlarm"), "-");
    EXPECT_EQ(trace(QDate(2022, 9, 6)), "") << "the start empties the trace, the refused alarm adds nothing";
    EXPECT_EQ(panel->LastAlarm(), "");
}

TEST_F(PagerPanelTest, AFolderTextWithoutItsSeparatorIsRead) {
    writeAlarm("ALARM_1.xml", alarmFile("{1}", "ICU-001|P|1|HR=80"));
    open({}, [&] {
        // The folder text lacks its final separator; the scan completes it and still finds the
        // file.
        edit("EditALarm")->setText(fRoot.path() + "/alarms");
        edit("eFilter")->setText("ICU");
        click("sManualy");
    });
    EXPECT_EQ(panel->AlarmsList().size(), 1);
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
}

TEST_F(PagerPanelTest, FolderAlarmsAreSentWithBedAndVelmoraxRewrittenAndTraced) {
    const QDateTime at(QDate(2022, 9, 6), QTime(10, 15, 30, 123));
    TFixedClock clock(at);
    const QByteArray file = alarmFile("{7}", "ICU-001|VELMORAX|1|HR=80");
    writeAlarm("ALARM_7.xml", file);
    openFolder("ICU", {"debug"});
    ASSERT_EQ(panel->AlarmsList().size(), 1);
    // EditBed 42 rewrites bed ICU-001 as ICU-042, both in the source token and in the description.
    edit("EditBed")->setText("42");
    panel->TimerAlarmTimer();
    const QByteArray body = sendPaused(TPagerTemplates::asText("Memohttp2").toLatin1(), "</ImageInfo>\r");
    QByteArray expected = asSent(file);
    // Besides the bed, VELMORAX in the description becomes VMX- followed by the clock's
    // hh:mm:ss.zzz. The rest of the file goes out unchanged, with CR line ends.
    expected.replace("ICU-001<", "ICU-042<").replace("ICU-001|VELMORAX|", "ICU-042|VMX-10:15:30.123|");
    EXPECT_EQ(body, expected);
    // The trace line holds the time, the rewritten description and a closing bar, ended by CR LF.
    // LabelAlarm shows the same text without the bar.
    EXPECT_EQ(trace(at.date()), "10:15:30.123|ICU-042|VMX-10:15:30.123|1|HR=80|\r\n");
    EXPECT_EQ(label("LabelAlarm"), "10:15:30.123|ICU-042|VMX-10:15:30.123|1|HR=80");
    EXPECT_EQ(panel->LastAlarm(), "{7}");
}

TEST_F(PagerPanelTest, ScanFiltersTheFolder) {
    // Of the five files only b passes: a is excluded by "VPC" after a bar, c has its image on an
    // earlier line, d is a Silence alarm and other.xml is not an ALARM file.
    writeAlarm("ALARM_a.xml", alarmFile("{a}", "G7 2ND GEN|ULVO TEST|0815|VPC Run|ICU|I"));
    writeAlarm("ALARM_b.xml", alarmFile("{b}", "ICU-001|VELMORAX|1|HR=80"));
    writeAlarm("ALARM_c.xml", alarmFile("{c}", "ICU-002|VELMORAX|1|Tachy", false));
    writeAlarm("ALARM_d.xml", alarmFile("{d}", "ICU-003|||Silence|PS|B"));
    writeAlarm("other.xml", alarmFile("{e}", "ICU-004|X|1|HR=80"));
    openFolder("icu,G7");
    ASSERT_EQ(panel->AlarmsList().size(), 1);
    EXPECT_TRUE(panel->AlarmsList().first().contains("{b}"));
    EXPECT_EQ(edit("eTotal")->text(), "1");

    // Without the picture rule the alarm with its image on an earlier line is let in.
    click("cImage");
    // eTotal is set to 9 first, so the rescan can be seen to overwrite it with 2.
    edit("eTotal")->setText("9");
    panel->LoadAlarmMemory();
    EXPECT_EQ(panel->AlarmsList().size(), 2);
    EXPECT_EQ(edit("eTotal")->text(), "2");

    edit("eFilter")->clear();
    edit("eTotal")->setText("9");
    panel->LoadAlarmMemory();
    EXPECT_TRUE(panel->AlarmsList().isEmpty()) << "an empty filter admits nothing";
    EXPECT_EQ(edit("eTotal")->text(), "9") << "the count keeps its text";
}

TEST_F(PagerPanelTest, AnEmptyFolderSendsNothingAndDoesNotScanAgain) {
    openFolder("ICU");
    // Scanning an empty folder lists nothing, yet the timer still starts. Each tick only reports
    // in LabelAlarm and never connects.
    box("AutoAlarm")->setChecked(true);
    EXPECT_TRUE(timer("TimerAlarm")->isActive());
    panel->TimerAlarmTimer();
    runEventLoop(50ms);
    EXPECT_EQ(fServer.connectionCount(), 0);
    EXPECT_EQ(label("LabelAlarm"), "No alarm loaded from the folder: nothing sent");
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
}

TEST_F(PagerPanelTest, SampleAlarmBedsAndTimerInterval) {
    struct Case {
        const char* fixed;
        const char* bed;
    };
    // EditBed is read as a leading number padded to three digits: 42 gives ICU-042 and " 7x" gives
    // ICU-007. 0 and text without digits fall back to bed 1.
    const Case cases[] = {{"1", "ICU-001"}, {"42", "ICU-042"},  {"100", "ICU-100"},
                          {"0", "ICU-001"}, {"abc", "ICU-001"}, {" 7x", "ICU-007"}};
    // With CheckBoxAlarm cleared, each alarm tick sends the built-in sample alarm instead of a
    // folder alarm.
    open({"debug"}, [&] { box("CheckBoxAlarm")->setChecked(false); });
    const QByteArray header2 = TPagerTemplates::asText("Memohttp2").toLatin1();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixed);
        edit("EditBed")->setText(QLatin1String(c.fixed));
        panel->TimerAlarmTimer();
        EXPECT_TRUE(fServer.waitForBytes(header2.size()));
        panel->sendQueue().endPause();
        ASSERT_TRUE(waitUntil([&] { return fServer.received().endsWith("</s:Envelope>"); }));
        const QByteArray body = fServer.takeReceived().mid(header2.size());
        EXPECT_TRUE(body.contains(QByteArray("<SourceToken>") + c.bed + "</SourceToken><Description>" +
                                  c.bed + "||6661778010320331296|Brady</Description>"));
        EXPECT_TRUE(body.contains("<ImageData>......</ImageData>"));
        // The sample carries a fixed RequestID, and LastAlarm keeps it.
        EXPECT_EQ(panel->LastAlarm(), "{D2A22A81-4E46-43C6-9932-BDD07E55406A}");
    }
    // Random beds stay within "Max Beds".
    edit("EditBed")->clear();
    edit("MaxBed")->setText("3");
    for (int i = 0; i < 6; ++i) {
        panel->TimerAlarmTimer();
        EXPECT_TRUE(fServer.waitForBytes(header2.size()));
        panel->sendQueue().endPause();
        ASSERT_TRUE(waitUntil([&] { return fServer.received().endsWith("</s:Envelope>"); }));
        const QByteArray body = fServer.takeReceived();
        // With MaxBed 3 only ICU-001 and ICU-002 may appear, so the bound itself is never chosen.
        EXPECT_TRUE(body.contains("<SourceToken>ICU-001<") || body.contains("<SourceToken>ICU-002<"));
    }
}

TEST_F(PagerPanelTest, AutomaticStartReadsItsSecondsAndShowsTheTimer) {
    writeAlarm("ALARM_1.xml", alarmFile("{1}", "ICU-001|VMX|1|HR=80"));
    openFolder("ICU", {"debug"});
    // Sec is read when AutoAlarm is ticked: 0 and text that is no number give 30 seconds, and 45
    // gives 45. labelAuto shows the interval in use.
    for (const char* seconds : {"0", "abc", "45"}) {
        SCOPED_TRACE(seconds);
        const QString expected = QString::number(QByteArray(seconds) == "45" ? 45 : 30);
        edit("Sec")->setText(QLatin1String(seconds));
        edit("EditBed")->setText("3");
        box("AutoAlarm")->setChecked(true);
        EXPECT_TRUE(timer("TimerAlarm")->isActive());
        EXPECT_EQ(timer("TimerAlarm")->interval(), expected.toInt() * 1000);
        EXPECT_EQ(label("labelAuto"), "Timer active, each " + expected + " secs");
        EXPECT_EQ(edit("EditBed")->text(), "") << "the fixed bed is emptied at every start";
        box("AutoAlarm")->setChecked(false);
        EXPECT_FALSE(timer("TimerAlarm")->isActive());
        EXPECT_EQ(label("labelAuto"), "");
    }
}

TEST_F(PagerPanelTest, CopyModeCopiesEachDescriptionOnce) {
    writeAlarm("ALARM_1.xml", alarmFile("{1}", "ICU-001|VMX|1|HR=80"));
    writeAlarm("ALARM_2.xml", alarmFile("{2}", "ICU-001|VMX|1|HR=80"));
    writeAlarm("ALARM_3.xml", alarmFile("{3}", "ICU-001|VMX|1|Brady"));
    // COPY mode copies each scanned file whose description was not met before into zephlen/temp,
    // unchanged. ALARM_2 repeats the description of ALARM_1 and is skipped.
    openFolder("ICU", {"COPY"});
    EXPECT_TRUE(panel->IsCopy());
    const QDir copies(fRoot.path() + "/zephlen/temp");
    EXPECT_EQ(copies.entryList({"ALARM*"}, QDir::Files, QDir::Name),
              QStringList({"ALARM_1.xml", "ALARM_3.xml"}));
    QFile copy(copies.filePath("ALARM_3.xml"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), alarmFile("{3}", "ICU-001|VMX|1|Brady"));
}

// ---- failures ----

TEST_F(PagerPanelTest, AMissingTraceFolderIsReportedAndThePanelGoesOn) {
    // Without zephlen/temp the trace cannot be started. The error appears once at the end of the
    // scan and again when AutoAlarm is ticked, and the alarm timer stays off.
    ASSERT_TRUE(QDir(fRoot.path() + "/zephlen/temp").removeRecursively());
    writeAlarm("ALARM_1.xml", alarmFile("{1}", "ICU-001|VMX|1|HR=80"));
    openFolder("ICU");
    ASSERT_EQ(errors().size(), 1) << "the start at the end of the scan";
    EXPECT_TRUE(errors().first().contains("zephlen/temp\" does not exist")) << errors().first().toStdString();
    box("AutoAlarm")->setChecked(true);
    EXPECT_EQ(errors().size(), 2);
    EXPECT_FALSE(timer("TimerAlarm")->isActive()) << "the timer is not set up";
    EXPECT_TRUE(fServer.received().isEmpty());
    // Back in manual mode, the alarm built from the form is still sent; the trace failure does not
    // block it.
    click("sManualy");
    click("bSendAlarm");
    EXPECT_TRUE(sendPausedOneLine().contains("<Description>IPS4|SELO PRAN|12345|Asystole|1||542621195<"));
}

TEST_F(PagerPanelTest, AnAlarmTowardAClosedPortIsReportedOnceAndItsBodyDropped) {
    // A port freed right after being bound, so the panel's connection is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    open();
    edit("ePort")->setText(QString::number(port));
    click("bSendAlarm");
    ASSERT_TRUE(waitUntil([&] { return !errors().isEmpty(); }));
    // Ending the pause after the failed connect drops the held body instead of reporting a second
    // error.
    panel->sendQueue().endPause();
    runEventLoop(200ms);
    EXPECT_EQ(errors().size(), 1) << errors().join('\n').toStdString();
    EXPECT_TRUE(errors().first().contains("Cannot connect")) << errors().first().toStdString();
    EXPECT_FALSE(panel->sendQueue().pausing());
}

TEST_F(PagerPanelTest, AutomaticAlarmsThatCannotStartSaySo) {
    // Manual mode never scans, so the switch waits for a scan: the panel says so.
    open({}, [&] { edit("EditALarm")->setText(fRoot.path() + "/missing/"); });
    box("CheckBoxAlarm")->setChecked(true);
    box("AutoAlarm")->setChecked(true);
    EXPECT_FALSE(timer("TimerAlarm")->isActive());
    EXPECT_TRUE(label("labelAuto").contains("after the alarm folder is scanned"))
        << label("labelAuto").toStdString();
    box("AutoAlarm")->setChecked(false);
    EXPECT_EQ(label("labelAuto"), "");
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
    // Folder mode over a folder that is not there: the scan names it.
    open({}, [&] {
        edit("EditALarm")->setText(fRoot.path() + "/missing/");
        click("sManualy");
    });
    ASSERT_EQ(errors().size(), 1) << errors().join('\n').toStdString();
    EXPECT_TRUE(errors().first().contains("/missing/ does not exist")) << errors().first().toStdString();
    EXPECT_EQ(fServer.connectionCount(), 0);
}

TEST_F(PagerPanelTest, AnUnreadableAlarmFileEndsTheScanAndClosesTheWaitWindow) {
    writeAlarm("ALARM_1.xml", alarmFile("{1}", "ICU-001|VMX|1|HR=80"));
    // A file of 2 MiB of 'x', too large to be read. The scan stops there with ALARM_1 listed, and
    // ALARM_3 is never reached.
    writeAlarm("ALARM_2.xml", QByteArray(2 << 20, 'x'));
    writeAlarm("ALARM_3.xml", alarmFile("{3}", "ICU-001|VMX|1|Brady"));
    openFolder("ICU");
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors().first().contains("ALARM_2.xml")) << errors().first().toStdString();
    EXPECT_EQ(panel->AlarmsList().size(), 1);
    EXPECT_FALSE(fWait.isVisible());
    EXPECT_TRUE(panel->FirstTime()) << "the scan did not reach its end";
}

// ---- settings file and activation ----

TEST_F(PagerPanelTest, SavingANewPanelWritesTheEighteenLines) {
    open();
    click("Button6");
    QFile file(folder.filePath("Kestrelbox.ini"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray port = QByteArray::number(fServer.port());
    // The section header comes first, then the settings in a fixed order, each ended by CR LF. The
    // port is the one typed in, and the other values are those of a new panel.
    EXPECT_EQ(file.readAll(), "[options]\r\n1\r\n" + port +
                                  "\r\n127.0.0.1\r\nC:\\Zephlen\\LOGNK\\BERLINO\\\r\n30\r\n0\r\n0\r\n0\r\n"
                                  "MULTIFORM,VPC\r\n1\r\n\r\n1\r\nIPS4\r\nAsystole\r\nSELO PRAN\r\n12345\r\n"
                                  "542621195\r\n");
    EXPECT_EQ(TRecordingDialogs::instance().messages(), QStringList{"Saved information in bold.."});

    // A panel never enabled saves its Enable cleared.
    TPagerGatewayInstrumentFrame fresh(kName);
    fresh.Button6Click();
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A panel never enabled saves Enable cleared and port 8080.
    EXPECT_TRUE(file.readAll().startsWith("[options]\r\n0\r\n8080\r\n"));
}

TEST_F(PagerPanelTest, AHeaderOnlyFileClearsEveryFlagAndText) {
    open();
    writeSettings({"[options]"});
    // Every missing line reads as empty text or a cleared flag, yet rbVers2 ends up selected.
    panel->ReadConfiguration();
    for (const char* name : {"cbEnabled", "AutoAlarm", "AutoHeartBeat", "cImage", "sManualy"})
        EXPECT_FALSE(box(name)->isChecked()) << name;
    for (const char* name : {"ePort", "eIP", "EditALarm", "Sec", "Exclude", "eFilter", "eBed", "eAlarm",
                             "eName", "ePatID", "eBedID"})
        EXPECT_EQ(edit(name)->text(), "") << name;
    EXPECT_TRUE(control<QRadioButton>("rbVers2")->isChecked());
}

TEST_F(PagerPanelTest, ReadingFlagsTakesOnlyOneAndAlwaysSelectsUGv02) {
    open();
    // A flag is set only by the exact text 1: "true" and "1 " leave AutoHeartBeat and cImage
    // clear. rbVers2 is selected whatever the file holds.
    writeSettings({"[options]", "1", "8080", "127.0.0.1", "x", "30", "0", "true", "1", "", "1 ", "", "1"});
    panel->ReadConfiguration();
    EXPECT_TRUE(control<QRadioButton>("rbVers2")->isChecked());
    EXPECT_FALSE(control<QRadioButton>("rbVers1")->isChecked());
    EXPECT_FALSE(box("AutoHeartBeat")->isChecked()) << "\"true\" is not \"1\"";
    EXPECT_FALSE(box("cImage")->isChecked()) << "\"1 \" is not \"1\"";
    EXPECT_TRUE(box("sManualy")->isChecked());
    // With AutoHeartBeat clear, the heartbeat timer is not started.
    EXPECT_FALSE(timer("TimerHeartBeat")->isActive());
}

TEST_F(PagerPanelTest, ClearingEnableRereadsTheFileWhichEnablesTheDebugLayoutAgain) {
    // The file has Enable set, so clearing Enable rereads it, and the activation nested in that
    // reread ticks Enable again.
    writeSettings({"[options]", "1", "8080", "127.0.0.1", "x", "30", "0", "0", "0", "", "1", "", "1"});
    open({"Debug"});
    EXPECT_TRUE(box("cbEnabled")->isChecked());
    click("cbEnabled");
    EXPECT_TRUE(box("cbEnabled")->isChecked()) << "the nested activation ticks it again";
    // "Debug" with a capital letter still shows the debug controls after the reread.
    for (const char* name : {"btnAll", "bMonitor", "SendCancel", "MaxBed", "lBedNum", "EditBed"})
        EXPECT_TRUE(shown(name)) << name;
}

TEST_F(PagerPanelTest, WithoutArgumentsTheDebugControlsAreHiddenAndManualModeShowsTheBody) {
    open();
    for (const char* name : {"btnAll", "SIL", "btnSilenceAlarm", "MaxBed", "EditBed", "lBedNum"})
        EXPECT_FALSE(shown(name)) << name;
    EXPECT_TRUE(shown("pBody"));
    EXPECT_TRUE(shown("bSendAlarm"));
    EXPECT_FALSE(shown("EditALarm"));
    EXPECT_TRUE(shown("LabelAlarm"));
    EXPECT_FALSE(panel->IsCopy());
    // In manual mode no scan runs, so the automatic switch does nothing yet.
    box("AutoAlarm")->setChecked(true);
    EXPECT_FALSE(timer("TimerAlarm")->isActive());
}

TEST_F(PagerPanelTest, AKestrelboxStartScansStartsTheTimerAndSendsTheFirstAlarm) {
    writeAlarm("ALARM_1.xml", alarmFile("{1}", "ICU-001|VMX|1|HR=80"));
    const QByteArray port = QByteArray::number(fServer.port());
    writeSettings({"[options]", "1", port, "127.0.0.1", alarmFolder().toLocal8Bit(), "20", "1", "1", "0",
                   "MULTIFORM,VPC", "1", "ICU", "0", "IPS4", "Asystole", "SELO PRAN", "12345", "542621195"});
    // Under the KestrelBox-tessaly path, the panel the factory creates reads the settings file at
    // once. It enables itself, scans the folder, starts the 20 s alarm timer and the heartbeat,
    // and sends the first folder alarm.
    TAppContext::setExecutablePath(folder.filePath("KestrelBox-tessaly"));
    QWidget area;
    new QHBoxLayout(&area);
    auto* panel =
        qobject_cast<TPagerGatewayInstrumentFrame*>(TFrameFactory::NewInstrumentFrame(kName, &area));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->findChild<QCheckBox*>("cbEnabled")->isChecked());
    EXPECT_EQ(panel->AlarmsList().size(), 1);
    QTimer* alarm = panel->findChild<QTimer*>("TimerAlarm");
    EXPECT_TRUE(alarm->isActive());
    EXPECT_EQ(alarm->interval(), 20000);
    EXPECT_TRUE(panel->findChild<QTimer*>("TimerHeartBeat")->isActive());
    const QByteArray header2 = TPagerTemplates::asText("Memohttp2").toLatin1();
    ASSERT_TRUE(fServer.waitForBytes(header2.size()));
    EXPECT_EQ(fServer.received(), header2);
    panel->sendQueue().endPause();
    // Once the pause ends, the body of alarm {1} arrives and no error has been reported.
    ASSERT_TRUE(waitUntil([&] { return fServer.received().contains("{1}"); }));
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
}

TEST_F(PagerPanelTest, OtherPathsLeaveTheSettingsFileUnread) {
    // Under the executable path set in beforePanel, the file is not read at creation: the port
    // stays 8080 and Enable stays clear.
    writeSettings({"[options]", "1", "9999"});
    QWidget area;
    auto* panel = TFrameFactory::NewInstrumentFrame(kName, &area);
    EXPECT_EQ(panel->findChild<QLineEdit*>("ePort")->text(), "8080");
    EXPECT_FALSE(panel->findChild<QCheckBox*>("cbEnabled")->isChecked());
}

}  // namespace
