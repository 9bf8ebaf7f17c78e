/*
 * Replays eGateway7 log files through the eGateway7 alarms panel to two fake servers, one for
 * alarms and one for results. The fixture fixes the clock at 2019-08-05 10:20:30, matching the
 * default eDate. SetUp writes dated alarm and result logs, ticks cbEnabled and points the ports
 * and folder at the fakes. Ticking cAuto or cAutoResult lists the day's files and starts a timer.
 * The tests call the timer handlers directly through tick, so each send happens at a known moment.
 * Checks cover the order sent, the counter labels, query answers, failures and the connection
 * status line.
 */
#include "hl7/egateway7_alarms_instrument_frame.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTimer>

#include "fake_server.h"
#include "hl7/mllp.h"
#include "panel_test.h"
#include "platform/clock.h"
#include "platform/error_reporter.h"
#include "recording_dialogs.h"
#include "temp_folder.h"
#include "traffic_recorder.h"
#include "wait_until.h"

namespace {

const QByteArray kAlarm1("MSH|^~\\&|MINDRAY_EGATEWAY|MINDRAY|||20190805101500||ORU^R40|1|P|2.6");
const QByteArray kAlarm2("MSH|^~\\&|MINDRAY_EGATEWAY|MINDRAY|||20190805101501||ORU^R40|2|P|2.6");
const QByteArray kAlarm3("MSH|^~\\&|MINDRAY_EGATEWAY|MINDRAY|||20190805101502||ORU^R40|3|P|2.6");
const QByteArray kResult1("MSH|^~\\&|MINDRAY_EGATEWAY|MINDRAY|||20190805101503||ORU^R01|4|P|2.6");
// A framed query that a fake server sends to the panel.
const QByteArray kQuery("\x0bMSH|^~\\&|VANTRIX||||20190805101504||QRY^Q02|77|P|2.6\rQRD|1\r\x1c\r");

class EGateway7Panel : public TPanelTest<TeGateway7AlarmsInstrumentFrame> {
protected:
    EGateway7Panel() : TPanelTest(QStringLiteral("eGateway7")) {}

    // Runs before the panel exists, so the frame sees this date and time from the start.
    void beforePanel() override { setTime(QDateTime(QDate(2019, 8, 5), QTime(10, 20, 30))); }

    void SetUp() override {
        TPanelTest::SetUp();
        QDir(folder.path()).mkpath("logs");
        // Two alarm files (found whatever their case, read in name order), a result file, another day.
        writeLog("logs/alarms_egateway_20190805_a.log", "10:15:00.000 RX: " + kAlarm1 +
                                                            "\r\n10:15:00.010 TX: MSH|ACK\r\nconnected\r\n" +
                                                            "10:15:01.000 RX: \x0b" + kAlarm2 + "\x1c\r\n");
        // Only the three RX lines in the two alarm files of that date are messages, which gives
        // Tot:3 below. The VT and FS around kAlarm2 are stripped, and the TX and other lines are
        // skipped.
        writeLog("logs/ALARMS_EGATEWAY_20190805_b.LOG", "10:15:02.000 RX: " + kAlarm3 + "\r\n");
        writeLog("logs/RESULTS_EGATEWAY_20190805.LOG", "10:15:03.000 RX: " + kResult1 + "\r\n");
        writeLog("logs/ALARMS_EGATEWAY_20190806.LOG", "10:15:04.000 RX: MSH|other day\r\n");
        cbEnabled()->click();
        control<QLineEdit>("ePort")->setText(QString::number(alarms.listen()));
        control<QLineEdit>("eResultPort")->setText(QString::number(results.listen()));
        control<QLineEdit>("eFolder")->setText(folder.filePath("logs"));
    }

    void writeLog(const char* name, const QByteArray& bytes) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name;
        file.write(bytes);
    }

    QCheckBox* cbEnabled() { return control<QCheckBox>("cbEnabled"); }
    QString label(const char* name) { return control<QLabel>(name)->text(); }
    // The timers are found by object name among the panel's children.
    QTimer* timer(const char* name) { return control<QTimer>(name); }
    // A tick as the timer gives it: an error goes to the error report.
    void tick(bool alarm) {
        // Calls the handler at once instead of waiting out the timer's interval.
        TErrorReporter::run([&] { alarm ? panel->TimerAutoTimer() : panel->TimerAutoResultTimer(); });
    }
    static QByteArray take(TFakeServer& server, qsizetype count) {
        EXPECT_TRUE(server.waitForBytes(count)) << server.received().size() << " of " << count;
        // Takes everything received, so a count too small would also take bytes meant for the next
        // check.
        return server.takeReceived();
    }
    QStringList sent() const {
        QStringList texts;
        // Drops the first nine characters of each sent entry, which the expected texts below leave
        // out.
        for (const TTrafficRecorder::Entry& entry : traffic.entries())
            if (!entry.rx) texts << entry.text.mid(9);
        return texts;
    }
    static QStringList errors() { return TRecordingDialogs::instance().errors(); }

    TFakeServer alarms;
    TFakeServer results;
};

}  // namespace

TEST_F(EGateway7Panel, StartsWithItsDefaults) {
    // A frame built here, apart from the fixture's SetUp, still holds its untouched defaults.
    TeGateway7AlarmsInstrumentFrame fresh(QStringLiteral("eGateway7"));
    const std::pair<const char*, const char*> boxes[] = {
        {"ePort", "7500"},     {"eResultPort", "7501"},
        {"eIP", "127.0.0.1"},  {"eFolder", "\\zephlen\\logfiles\\egw7\\"},
        {"eDate", "20190805"}, {"secAlarm", "2"},
        {"secResult", "30"},
    };
    for (const auto& [name, text] : boxes)
        EXPECT_EQ(fresh.findChild<QLineEdit*>(name)->text(), QLatin1String(text)) << name;
    EXPECT_EQ(fresh.findChild<QLabel*>("lVersion")->text(), "7");
    EXPECT_EQ(fresh.findChild<QLabel*>("lTotAlarm")->text(), "-");
    EXPECT_EQ(fresh.findChild<QLabel*>("lTotResult")->text(), "-");
    EXPECT_FALSE(fresh.findChild<QTimer*>("TimerAuto")->isActive());
}

TEST_F(EGateway7Panel, AlarmsGoOutAsLoggedInALoopWithTheirCounter) {
    click("cAuto");
    EXPECT_TRUE(timer("TimerAuto")->isActive());
    // secAlarm's 2 seconds becomes 2000 ms.
    EXPECT_EQ(timer("TimerAuto")->interval(), 2000);
    EXPECT_EQ(label("lTotAlarm"), "Alarm:0  Tot:3");
    // The fourth tick wraps to the first message and the counter restarts at 1.
    const QByteArray expected[] = {kAlarm1, kAlarm2, kAlarm3, kAlarm1};
    const char* counters[] = {"Alarm:1  Tot:3", "Alarm:2  Tot:3", "Alarm:3  Tot:3", "Alarm:1  Tot:3"};
    for (int i = 0; i < 4; ++i) {
        tick(true);
        EXPECT_EQ(take(alarms, expected[i].size()), expected[i]) << i;
        EXPECT_EQ(label("lTotAlarm"), counters[i]);
        EXPECT_TRUE(timer("TimerAuto")->isActive());
    }
    ASSERT_TRUE(traffic.waitForCount(7));
    // The list is logged as its filter and each file name before the alarms themselves.
    EXPECT_EQ(sent(), QStringList({"Filter:ALARMS_EGATEWAY_", "Filename:alarms_egateway_20190805_a.log",
                                   "Filename:ALARMS_EGATEWAY_20190805_b.LOG", "Alarm:" + kAlarm1,
                                   "Alarm:" + kAlarm2, "Alarm:" + kAlarm3, "Alarm:" + kAlarm1}));
    // Only the alarm timer ran, so the results port was never opened.
    EXPECT_EQ(results.connectionCount(), 0);
    EXPECT_EQ(label("lTotResult"), "-");
    EXPECT_TRUE(errors().isEmpty()) << qPrintable(errors().join('\n'));
}

TEST_F(EGateway7Panel, UntickingStopsAtOnceAndTickingAgainReloadsFromTheFirst) {
    control<QLineEdit>("secAlarm")->setText("5");
    click("cAuto");
    EXPECT_EQ(timer("TimerAuto")->interval(), 5000);
    tick(true);
    tick(true);
    EXPECT_EQ(take(alarms, kAlarm1.size() + kAlarm2.size()), kAlarm1 + kAlarm2);
    // Unticking stops the timer but keeps the counter where it was.
    click("cAuto");
    EXPECT_FALSE(timer("TimerAuto")->isActive());
    EXPECT_EQ(label("lTotAlarm"), "Alarm:2  Tot:3");

    writeLog("logs/ALARMS_EGATEWAY_20190805_c.log", "10:16:00.000 RX: MSH|late\r\n");
    control<QLineEdit>("secAlarm")->setText("soon");
    // Ticking again lists the folder anew, so the added _c file makes Tot:4 and sending restarts
    // from the first message.
    click("cAuto");
    EXPECT_EQ(timer("TimerAuto")->interval(), 2000) << "a box without a whole number means 2 seconds";
    EXPECT_EQ(label("lTotAlarm"), "Alarm:0  Tot:4");
    tick(true);
    EXPECT_EQ(take(alarms, kAlarm1.size()), kAlarm1);
    EXPECT_EQ(label("lTotAlarm"), "Alarm:1  Tot:4");
}

TEST_F(EGateway7Panel, QueriesAreAnsweredOnThePortTheyCameIn) {
    struct Case {
        const char* box;
        bool alarm;
        TFakeServer* port;
        TFakeServer* other;
        QByteArray first;
        QString prefix;
        QString counter;
    };
    const Case cases[] = {
        {"cAutoResult", false, &results, &alarms, kResult1, "result:", "Result:1 Tot:1"},
        {"cAuto", true, &alarms, &results, kAlarm1, "Alarm:", "Alarm:1  Tot:3"},
    };
    // The clock is fixed, so the panel's answer must equal this acknowledgement built from the
    // same time.
    const QByteArray ack = TMllp::queryAcknowledgement(TClock::now()).toLatin1();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        click(c.box);
        tick(c.alarm);
        EXPECT_EQ(take(*c.port, c.first.size()), c.first);
        // The other port must receive nothing from the query, as checked after a short wait.
        const QByteArray before = c.other->received();
        c.port->send(kQuery);
        EXPECT_EQ(take(*c.port, ack.size()), ack);
        EXPECT_TRUE(waitUntil([&] { return sent().endsWith(c.prefix + ack); }));
        // The results log holds one message, hence Result:1 Tot:1.
        EXPECT_EQ(label(c.alarm ? "lTotAlarm" : "lTotResult"), c.counter);
        runEventLoop(100ms);
        EXPECT_EQ(c.other->received(), before);
    }
    // secResult's default of 30 seconds.
    EXPECT_EQ(timer("TimerAutoResult")->interval(), 30000);
}

TEST_F(EGateway7Panel, AMissingFolderGivesAnEmptyListAndNoErrorBox) {
    control<QLineEdit>("eFolder")->setText(folder.filePath("nowhere"));
    click("cAuto");
    // A folder that does not exist lists nothing, and a tick then sends nothing and raises no
    // error.
    EXPECT_EQ(label("lTotAlarm"), "Alarm:0  Tot:0");
    tick(true);
    EXPECT_TRUE(timer("TimerAuto")->isActive()) << "an empty list keeps its timer running";
    runEventLoop(100ms);
    EXPECT_EQ(alarms.connectionCount(), 0);
    EXPECT_TRUE(errors().isEmpty()) << qPrintable(errors().join('\n'));
    EXPECT_TRUE(TRecordingDialogs::instance().messages().isEmpty());
}

TEST_F(EGateway7Panel, AMessageTooLongForThePortStopsItsReplayOnly) {
    // 4200 bytes after MSH|, which the alarm port refuses.
    const QByteArray longAlarm = "MSH|" + QByteArray(4200, 'x');
    // The _0 name sorts first, so the very first tick picks the long message.
    writeLog("logs/ALARMS_EGATEWAY_20190805_0.LOG", "10:15:00.000 RX: " + longAlarm + "\r\n");
    control<QLineEdit>("eFolder")->setText(folder.filePath("logs"));
    click("cAuto");
    click("cAutoResult");
    EXPECT_EQ(label("lTotAlarm"), "Alarm:0  Tot:4");
    tick(true);
    // The refusal is reported once, stops only the alarm timer, and the results timer goes on
    // sending.
    EXPECT_EQ(errors().size(), 1);
    EXPECT_FALSE(timer("TimerAuto")->isActive()) << "the failed tick leaves its timer off";
    tick(false);
    EXPECT_EQ(take(results, kResult1.size()), kResult1);
    EXPECT_TRUE(timer("TimerAutoResult")->isActive());
    runEventLoop(100ms);
    EXPECT_TRUE(alarms.received().isEmpty()) << "nothing of the refused message is sent";
    EXPECT_FALSE(sent().contains("Alarm:" + longAlarm));
}

TEST_F(EGateway7Panel, TheStatusLineSaysWhichPortsAreConnected) {
    auto statusLine = [this] {
        panel->refreshStatus();
        return control<QLabel>("lConnection")->text();
    };
    EXPECT_EQ(statusLine(), "Alarms: not connected \u00b7 Results: not connected");
    click("cAuto");
    tick(true);
    const QString connected =
        QString("Alarms: connected to 127.0.0.1:%1 \u00b7 Results: not connected").arg(alarms.port());
    // Shows the fake server's port once the first tick has connected.
    EXPECT_TRUE(waitUntil([&] { return statusLine() == connected; })) << statusLine().toStdString();
    alarms.closeConnection();
    // A close that reads as a reset also leaves its last error behind the channels' states.
    EXPECT_TRUE(waitUntil([&] {
        return statusLine().startsWith("Alarms: not connected \u00b7 Results: not connected");
    })) << statusLine().toStdString();
}
