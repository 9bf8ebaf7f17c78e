/*
 * Drives the eGateway alarm panel through its widgets against two fake middleware servers, fAlarms
 * on the alarm port and fResults on the result port. It checks the exact bytes each server
 * receives, the traffic log, the reported errors and the parameters file. Every test first calls
 * open(), which sets the command-line arguments, builds the panel, points ePort and ePortResult at
 * the servers and ticks Enable; clicks and radio choices then trigger the sends. take() waits for
 * a byte count and empties a server's buffer, so each check sees only what the last action
 * produced, and shownTraffic() waits for log entries and drops each text's first nine characters.
 */
#include "hl7/egateway_alarms_instrument_frame.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <memory>

#include "fake_server.h"
#include "hl7/egateway_parameters.h"
#include "hl7/egateway_protocol.h"
#include "hl7/egateway_templates.h"
#include "hl7/mllp.h"
#include "panel_test.h"
#include "platform/app_context.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/error_reporter.h"
#include "recording_dialogs.h"
#include "temp_folder.h"
#include "traffic_recorder.h"
#include "wait_until.h"

namespace {

// Passed to the fixture as the panel's name, and expected as the prefix of error reports, as the
// dead-port test shows.
const QString kName = QStringLiteral("Mindray eGateway Alarm Channel");
// The field values the panel starts with, in TeGatewayFields order: event code, parameter code,
// bed, room, department. The PV1 segments below write them as department^room^bed, giving
// CARDIO^14^12345.
const TeGatewayFields kDefaults{"199684", "147842", "12345", "14", "CARDIO"};

// The version-3 alarm with the panel's default location and codes.
QByteArray version3(const QString& phase, const QString& state, const QString& sound) {
    // phase and state become the values of OBX 3 and OBX 4, while sound lands inside the sub-ID
    // field of OBX 5; a plain alarm, for example, gives 1.0.0.150456.5.
    const QStringList segments = {
        "MSH|^~\\&|MINDRAY_EGATEWAY^00A037002793733F^EUI-64|MINDRAY|||20190902152917.0000+0200||ORU^R40^ORU_"
        "R40|1780|"
        "P|2.6|||AL|NE||UNICODE UTF-8|||IHE_PCD_ACM_001^IHE PCD^1.3.6.1.4.1.19376.1.6.1.4.1^ISO",
        "PID|||121280-1234^^^Hospital^PI||Test^Simu^^^^^L",
        "PV1||I|CARDIO^14^12345",
        "OBR|1||1780^MINDRAY_EGATEWAY^00A037002793733F^EUI-64|196616^MDC_EVT_ALARM^MDC|||20190902152917.0000+"
        "0000",
        "OBX|1|CWE|199684^MDC_EVT_ALARM^MDC|1.7.4.147842.1|199684^MDC_EVT_LO_VAL_LT_LIM^MDC|||L~PM~SP|||R|||"
        "20190902152917.0000+0000||||AC9A2200A5CCEF4D^DUBHE_WIFI_Monitor^AC9A2200A5CCEF4D^EUI-64",
        "OBX|2|NM|147842^MDC_ECG_HEART_RATE^MDC|1.7.4.147842.2|45|264864^MDC_DIM_BEAT_PER_MIN^MDC|50-130||||"
        "R|||"
        "20190902152917.0000+0000",
        "OBX|3|ST|68481^MDC_ATTR_EVENT_PHASE^MDC|1.7.4.147842.3|" + phase + "||||||R",
        "OBX|4|ST|68482^MDC_ATTR_ALARM_STATE^MDC|1.7.4.147842.4|" + state + "||||||R",
        "OBX|5|ST|68483^MDC_ATTR_ALARM_INACTIVATION_STATE^MDC|1.0.0." + sound + ".5|||||||R",
        "OBX|6|ST|68484^MDC_ATTR_ALARM_PRIORITY^MDC|1.7.147842.6|PM||||||R",
        "OBX|7|ST|68485^MDC_ATTR_ALERT_TYPE^MDC|1.7.4.147842.7|SP||||||R",
    };
    // Version-3 sends are expected in this framing: VT, then the segments joined by CR LF, with
    // the last segment closed by CR FS CR rather than CR LF.
    return "\x0b" + segments.join("\r\n").toLatin1() + "\r\x1c\r";
}

// The expected bytes of a result send: the result template with segment 2 replaced by the default
// location, framed by TMllp::frame.
QByteArray resultMessage() {
    QStringList segments = TeGatewayTemplates::result();
    segments[2] = QStringLiteral("PV1||I|CARDIO^14^12345");
    return TMllp::frame(segments).toLatin1();
}

// A recorded trace in the middleware's layout: header, segments, FS line, acknowledgement block.
QByteArray traceFile(const QList<QByteArray>& messages) {
    QByteArray file;
    // Each message is followed by a PID|||1 line, an FS line and then an acknowledgement block. A
    // replay of message m is therefore expected as VT, m, CR LF PID|||1 CR LF, then CR FS CR, as
    // the big-message test spells out.
    for (const QByteArray& message : messages)
        file += "07.55.03.917: RX:\x0b\r\n" + message +
                "\r\nPID|||1\r\n\x1c\r\n07.55.03.931: TX:\x0b\r\n"
                "MSH|^~\\&|VANTRIX||MINDRAY_EGATEWAY||20191015||ACK^R01|1|P|2.6\r\nMSA|AA|1\r\n\x1c\r\n\r\n";
    return file;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // ASSERT_TRUE inside a void helper returns only from the helper: the file stays unwritten, and
    // the calling test goes on, already failed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(bytes);
}

// The messages of a byte stream, each from its VT on.
QList<QByteArray> messagesIn(const QByteArray& bytes) {
    QList<QByteArray> messages;
    // Splits on VT and puts a VT back on each non-empty piece, so VT A VT B gives VT A and VT B.
    // Any bytes before the first VT would also count as a message.
    for (const QByteArray& part : bytes.split('\x0b'))
        if (!part.isEmpty()) messages << "\x0b" + part;
    return messages;
}

QByteArray controlId(const QByteArray& message) {
    // Index 9 of the bar-split message is MSH-10, the control ID, because the first bar is itself
    // MSH-1; in version3 this is 1780. value() gives an empty array when the message has fewer
    // fields.
    return message.split('|').value(9);
}

// Fixture over TPanelTest for the eGateway frame. Each test gets a fresh panel through open() and
// the two fake servers below, which live for the whole test.
class EGatewayPanelTest : public TPanelTest<TeGatewayAlarmsInstrumentFrame> {
protected:
    EGatewayPanelTest() : TPanelTest(kName) {}

    void SetUp() override {
        TPanelTest::SetUp();
        // Puts the executable, and with it the parameters file that TeGatewayParameters::pathFor
        // derives from it, into the temporary folder. Sends write that file, and the save and
        // reload tests read it from there.
        TAppContext::setExecutablePath(folder.filePath("tester"));
    }

    // A new panel in normal or debug mode, pointed at the fake middleware, Enable ticked.
    void open(const QStringList& arguments = {}) {
        TAppContext::setArguments(arguments);
        makePanel();
        // Reuses the port when the server already listens and calls listen() only otherwise. A
        // test that calls open() several times therefore keeps talking to the same two servers.
        edit("ePort")->setText(QString::number(fAlarms.port() ? fAlarms.port() : fAlarms.listen()));
        edit("ePortResult")->setText(QString::number(fResults.port() ? fResults.port() : fResults.listen()));
        // A click toggles the box; the reload test later clicks it twice to turn it off and on
        // again.
        QTest::mouseClick(control<QCheckBox>("cbEnabled"), Qt::LeftButton);
    }

    // isVisibleTo asks relative to the panel, so a box counts as shown even when the panel window
    // is never put on screen.
    bool shown(const char* name) const { return control<QWidget>(name)->isVisibleTo(panel.get()); }
    // Clicks the entry of a radio group, on its round button.
    void choose(const char* group, const QString& caption) const {
        // Captions must match exactly, including the double space in eGateway  7.1. The first
        // matching entry is clicked, and a missing caption records a non-fatal failure.
        for (QRadioButton* radio : control<QWidget>(group)->findChildren<QRadioButton*>()) {
            if (radio->text() != caption) continue;
            QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(8, radio->height() / 2));
            return;
        }
        ADD_FAILURE() << group << " has no entry " << qPrintable(caption);
    }
    QString checked(const char* group) const {
        // Returns the caption of the first checked entry, or an empty string when no entry is
        // checked.
        for (QRadioButton* radio : control<QWidget>(group)->findChildren<QRadioButton*>())
            if (radio->isChecked()) return radio->text();
        return {};
    }

    // The next bytes count bytes the server gets.
    static QByteArray take(TFakeServer& server, qsizetype count) {
        // Waits for at least count bytes but takes everything received. Surplus bytes therefore
        // make the caller's equality check fail instead of leaking into the next check.
        EXPECT_TRUE(server.waitForBytes(count)) << server.received().size() << " of " << count;
        return server.takeReceived();
    }
    // Waits for at least count entries, then returns the whole log, which may be longer, with
    // every text shortened by nine characters.
    QList<TTrafficRecorder::Entry> shownTraffic(qsizetype count) const {
        EXPECT_TRUE(traffic.waitForCount(count)) << traffic.entries().size() << " of " << count;
        QList<TTrafficRecorder::Entry> entries = traffic.entries();
        for (TTrafficRecorder::Entry& entry : entries) entry.text = entry.text.mid(9);
        return entries;
    }

    // The fake middleware on the alarm port, which open() writes into ePort.
    TFakeServer fAlarms;
    // The fake middleware on the result port, which open() writes into ePortResult.
    TFakeServer fResults;
};

TEST_F(EGatewayPanelTest, NormalModeSendsTheVersion3AlarmForStartAndStop) {
    struct Case {
        const char* status;
        const char* button;
        QByteArray message;
    };
    // Each status puts its own sound code into OBX 5: Pause 202752, Silence 202822, Alarm 150456.
    // The stop button switches phase and state to end and inactive.
    const Case cases[] = {
        {"Pause", "bStartAlarm", version3("start", "active", "202752")},
        {"Silence", "bStopAlarm", version3("end", "inactive", "202822")},
        {"Alarm", "bStartAlarm", version3("start", "active", "150456")},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        choose("rgStatus", QLatin1String(c.status));
        click(c.button);
        EXPECT_EQ(take(fAlarms, c.message.size()), c.message);
    }
    // Three sends give three log entries, each holding the sent message and marked as not
    // received.
    const auto entries = shownTraffic(3);
    ASSERT_EQ(entries.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(entries[i].text.toLatin1(), cases[i].message);
        EXPECT_FALSE(entries[i].rx);
    }
    EXPECT_EQ(fAlarms.connectionCount(), 1) << "connected by the first send, then kept";
    EXPECT_EQ(fResults.connectionCount(), 0);
    EXPECT_TRUE(errors().isEmpty()) << qPrintable(errors().join('\n'));
}

TEST_F(EGatewayPanelTest, WaveformAlarmsAreAnnouncedThenSentEndingCrFsLf) {
    struct Case {
        int entry;
        const char* editor;
        const char* notice;
    };
    // Entry -1 leaves the combo box untouched, so the box's starting entry must select the HR_WF
    // editor.
    const Case cases[] = {
        {-1, "HR_WF", "Sent Waveform HR"},
        {1, "ART_WF", "Sent Waveform Art"},
        {8, "test_CMS", "Sent Waveform CMS disconnection"},
    };
    open();
    choose("rgStatus", QStringLiteral("Alarm with WaveForm"));
    ASSERT_TRUE(shown("cbImg"));
    qsizetype count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.editor);
        if (c.entry >= 0) control<QComboBox>("cbImg")->setCurrentIndex(c.entry);
        click("bStartAlarm");
        // The expected bytes are built from the protocol functions: the editor's lines are glued
        // by assembleWaveform, then filled with the defaults as a started waveform alarm.
        const QByteArray expected =
            TeGatewayProtocol::fillAlarm(
                TeGatewayProtocol::assembleWaveform(TeGatewayTemplates::editor(QLatin1String(c.editor))),
                kDefaults, TeGatewayStatus::AlarmWithWaveform, true)
                .toLatin1();
        const QByteArray sent = take(fAlarms, expected.size());
        EXPECT_EQ(sent, expected);
        // Waveform sends close with CR FS LF, unlike the CR FS CR of version 3, and no $ may
        // survive the fill.
        EXPECT_TRUE(sent.endsWith("\r\x1c\n"));
        EXPECT_FALSE(sent.contains('$'));
        // Each waveform send logs two entries, a notice flagged rx and then the message. count
        // grows by two per case, so entries[count-2] is this case's notice.
        const auto entries = shownTraffic(count += 2);
        EXPECT_EQ(entries[count - 2].text, QLatin1String(c.notice));
        EXPECT_TRUE(entries[count - 2].rx);
        EXPECT_EQ(entries[count - 1].text.toLatin1(), expected);
        EXPECT_FALSE(entries[count - 1].rx);
    }
    // The raw HR template must still hold the location and sound placeholders; otherwise the
    // checks above could pass without fillAlarm replacing anything.
    const QByteArray hr = TeGatewayProtocol::assembleWaveform(TeGatewayTemplates::editor("HR_WF")).toLatin1();
    EXPECT_TRUE(hr.contains("\r\nPV1||I|$DEPARTMENT$^$ROOM$^$BED$\r\n"));
    EXPECT_TRUE(hr.contains("|1.0.0.$SOUND$.5|"));
}

TEST_F(EGatewayPanelTest, DebugModeReplaysTheBuiltInTraceWithSeparateAlarmAndResultPositions) {
    // Debug mode with the folder version. No folder is loaded, so bSendAlarm replays the built-in
    // trace.
    open({QStringLiteral("debug")});
    choose("RGegw", QStringLiteral("eGateway 7.1 from folder"));
    EXPECT_TRUE(shown("GroupBoxFolder"));

    // The built-in trace holds ten messages, so the eleventh click replays an empty one; it still
    // adds a log entry but sends no bytes.
    for (int i = 0; i < 11; ++i) click("bSendAlarm");
    const auto entries = shownTraffic(11);
    ASSERT_EQ(entries.size(), 11);
    EXPECT_EQ(entries[10].text, QString()) << "the eleventh replay is empty";
    EXPECT_FALSE(entries[10].rx);
    const QByteArray expectedTail = entries[9].text.toLatin1();
    // The tenth entry's text is the last thing to reach the port, so waiting for the stream to end
    // with it waits out all ten sends.
    ASSERT_TRUE(fAlarms.waitForBytes(1) &&
                waitUntil([&] { return fAlarms.received().endsWith(expectedTail); }));
    const QList<QByteArray> messages = messagesIn(fAlarms.received());
    ASSERT_EQ(messages.size(), 10);
    EXPECT_EQ(controlId(messages[0]), "63075");
    EXPECT_EQ(controlId(messages[9]), "63368");
    // Every replayed message keeps the trace's ending: the emptied FS line gives CR LF, then CR FS
    // CR follows.
    for (const QByteArray& message : messages) EXPECT_TRUE(message.endsWith("\r\n\r\x1c\r"));

    // The result replay keeps its own position and starts at the first message although the alarm
    // replay is exhausted; its second message carries 63105, the trace's second ID.
    click("bSendResult");
    click("bSendResult");
    const QList<QByteArray> results = messagesIn(take(fResults, messages[0].size() + messages[1].size()));
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0], messages[0]);
    EXPECT_EQ(controlId(results[1]), "63105");
}

TEST_F(EGatewayPanelTest, SendResultSavesTheParametersThenSendsTheResultTemplate) {
    open();
    // bSendParameter sends on the result port only and saves the boxes to the parameters file
    // beside the executable.
    click("bSendParameter");
    const QByteArray expected = resultMessage();
    EXPECT_TRUE(expected.contains("\r\nPV1||I|CARDIO^14^12345\r\n"));
    EXPECT_EQ(take(fResults, expected.size()), expected);
    EXPECT_EQ(fAlarms.connectionCount(), 0);

    QFile ini(TeGatewayParameters::pathFor(TAppContext::executablePath()));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // The exact bytes: an [Options] section, CR LF line ends, and the keys in the order bed,
    // department, parametercode, alarmevent, room.
    EXPECT_EQ(ini.readAll(),
              QByteArray("[Options]\r\nbed=12345\r\ndepartment=CARDIO\r\nparametercode=147842\r\n"
                         "alarmevent=199684\r\nroom=14\r\n"));
}

TEST_F(EGatewayPanelTest, QueryIsAnsweredOnThePortItArrivedOnOncePerChunk) {
    // The fixed clock makes the acknowledgement's timestamp, and therefore its bytes, known in
    // advance.
    TFixedClock clock(QDateTime(QDate(2022, 9, 6), QTime(14, 5, 33)));
    const QByteArray ack = TMllp::queryAcknowledgement(TClock::now()).toLatin1();
    ASSERT_TRUE(ack.contains("|20220906140533+0200||ACK^R01|1|"));
    const QByteArray query = "\x0bMSH|^~\\&|VANTRIX||||20220906||QRY^Q02|9|P|2.6\rQRD|1\r\x1c\r";
    const QByteArray middlewareAck =
        "\x0bMSH|^~\\&|VANTRIX||||20220906||ACK^R40|9|P|2.6\rMSA|AA|1780\r\x1c\r";
    struct Case {
        const char* name;
        QList<QByteArray> chunks;
        bool answered;
    };
    // One answer is expected per chunk that holds a query, even when the chunk holds two queries.
    // No answer is expected for acknowledgements alone, or for a query split so that neither chunk
    // holds it whole.
    const Case cases[] = {
        {"one query", {query}, true},
        {"two queries in one chunk", {query + query}, true},
        {"a query among acknowledgements", {middlewareAck + query + middlewareAck}, true},
        {"an acknowledgement only", {middlewareAck}, false},
        {"a query split over two chunks",
         {query.left(query.indexOf("^Q02")), query.mid(query.indexOf("^Q02"))},
         false},
    };
    open();
    // One send on each port opens both connections. Draining the buffers lets the later
    // empty-buffer checks start from nothing.
    click("bStartAlarm");
    click("bSendParameter");
    ASSERT_TRUE(fAlarms.waitForBytes(1) && fResults.waitForBytes(1));
    fAlarms.takeReceived();
    fResults.takeReceived();

    for (TFakeServer* server : {&fAlarms, &fResults}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) +
                         (server == &fAlarms ? " on the alarm port" : " on the result port"));
            for (const QByteArray& chunk : c.chunks) {
                const qsizetype before = traffic.entries().size();
                // Every incoming chunk shows up as one log entry, flagged rx, with its bytes
                // unchanged.
                server->send(chunk);
                const auto entries = shownTraffic(before + 1);
                EXPECT_EQ(entries[before].text.toLatin1(), chunk);
                EXPECT_TRUE(entries[before].rx);
            }
            if (c.answered) {
                EXPECT_EQ(take(*server, ack.size()), ack);
            }
            // After 50 ms neither server may hold more bytes: there is no second answer, and none
            // on the other port.
            runEventLoop(50ms);
            EXPECT_EQ(fAlarms.takeReceived(), QByteArray());
            EXPECT_EQ(fResults.takeReceived(), QByteArray());
        }
    }
}

TEST_F(EGatewayPanelTest, MessageLargerThanTheResultPortBufferIsRefusedWholeAndThePanelGoesOn) {
    // The message is over 20000 bytes, larger than the 4096 named in the result port's error but
    // within what the alarm port takes.
    const QByteArray big = "MSH|^~\\&|BIG|" + QByteArray(20000, 'x');
    QDir(folder.path()).mkdir("traces");
    writeFile(folder.filePath("traces/ALARMS_EGATEWAY_big.log"), traceFile({big}));
    writeFile(folder.filePath("traces/RESULTS_EGATEWAY_big.log"), traceFile({big}));
    open({QStringLiteral("debug")});
    choose("RGegw", QStringLiteral("eGateway 7.1 from folder"));
    edit("EditResult")->setText(folder.filePath("traces"));

    click("btnSendAlarmDirectory");
    click("bSendAlarm");
    // The replay adds the trace's PID|||1 line and the CR FS CR ending around the big segment.
    const QByteArray replayed = "\x0b" + big + "\r\nPID|||1\r\n\r\x1c\r";
    EXPECT_EQ(take(fAlarms, replayed.size()), replayed) << "the alarm port holds 65000 bytes";

    click("btnSendResultDirectory");
    click("bSendResult");
    // The refused send reports exactly one error, which names 4096, and logs no traffic.
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors()[0].contains(QStringLiteral("4096"))) << qPrintable(errors()[0]);

    // Back on the normal-mode version, bSendResult sends the result template. Receiving exactly
    // that template shows that no part of the big message was left behind.
    choose("RGegw", QStringLiteral("eGateway  7.1"));
    click("bSendResult");
    const QByteArray result = resultMessage();
    EXPECT_EQ(take(fResults, result.size()), result) << "nothing of the refused message went out";

    // Only the two messages that went out are logged; the refused one is not.
    const auto entries = shownTraffic(2);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].text.toLatin1(), replayed);
    EXPECT_EQ(entries[1].text.toLatin1(), result);
}

TEST_F(EGatewayPanelTest, MiddlewareNotListeningIsReportedWithoutASentLineAndTheNextSendRetries) {
    // Listening and then stopping yields a port on which nothing listens.
    TFakeServer dead;
    const quint16 deadPort = dead.listen();
    dead.stop();
    open();
    edit("ePort")->setText(QString::number(deadPort));
    click("bStartAlarm");
    ASSERT_TRUE(waitUntil([] { return !errors().isEmpty(); }));
    // The port fails inside the platform layer; the report still says whose it was.
    EXPECT_TRUE(errors()[0].startsWith(
        QStringLiteral("%1: Cannot connect to 127.0.0.1:%2: ").arg(kName).arg(deadPort)))
        << qPrintable(errors()[0]);
    // The status line names both ports as not connected and repeats the text of the last error.
    panel->refreshStatus();
    const QString status = control<QLabel>("lConnection")->text();
    EXPECT_TRUE(status.startsWith(QStringLiteral("Alarms: not connected \u00b7 Results: not connected \u00b7 "
                                                 "Last error: Cannot connect to 127.0.0.1:%1: ")
                                      .arg(deadPort)))
        << qPrintable(status);

    // The next send retries on the live port: one sent entry appears, and the error count stays at
    // one.
    edit("ePort")->setText(QString::number(fAlarms.port()));
    click("bStartAlarm");
    const QByteArray expected = version3("start", "active", "150456");
    EXPECT_EQ(take(fAlarms, expected.size()), expected);
    const auto entries = shownTraffic(1);
    runEventLoop(50ms);
    EXPECT_EQ(traffic.entries().size(), 1) << "only the message that went out is shown as sent";
    EXPECT_EQ(entries[0].text.toLatin1(), expected);
    EXPECT_EQ(errors().size(), 1);
}

TEST_F(EGatewayPanelTest, AlarmFileIsLoadedThroughTheDialogAndItsPhaseFollowsTheStatus) {
    const QString path = folder.filePath("alarm.hl7");
    // The file holds the placeholders $BED$ and $SOUND$ and the non-ASCII bytes A0 and E9. The
    // expected sends fill $BED$ with 12345, keep $SOUND$, and pass those two bytes through
    // unchanged.
    writeFile(path,
              "\x0bMSH|^~\\&|FILE|$BED$|\r\nOBX|3|ST|x|1.3|reset||||||R\r\nOBX|4|ST|y|1.4|inactive||||||R\r\n"
              "OBX|5|ST|z|1.0.0.$SOUND$.5|\xA0\xE9|R\r\n\x1c\r\n");
    // The loaded file ends CR LF FS CR LF, while the sends end the last segment with CR LF, then
    // CR FS LF.
    const QByteArray tail = "OBX|5|ST|z|1.0.0.$SOUND$.5|\xA0\xE9|R\r\n\r\x1c\n";
    // Starting rewrites the file's reset and inactive fields to start and active; stopping turns
    // them back to reset and inactive.
    const QByteArray started =
        "\x0bMSH|^~\\&|FILE|12345|\r\nOBX|3|ST|x|1.3|start||||||R\r\n"
        "OBX|4|ST|y|1.4|active||||||R\r\n" +
        tail;
    const QByteArray stopped =
        "\x0bMSH|^~\\&|FILE|12345|\r\nOBX|3|ST|x|1.3|reset||||||R\r\n"
        "OBX|4|ST|y|1.4|inactive||||||R\r\n" +
        tail;
    open();
    // The answer is queued before the entry is chosen, because choosing Load Alarm from file opens
    // the file dialog.
    TDialogs::current().answerFile(path);
    choose("rgStatus", QStringLiteral("Load Alarm from file"));
    EXPECT_FALSE(shown("eBed"));
    EXPECT_FALSE(shown("eAlarmEvent"));

    click("bStartAlarm");
    EXPECT_EQ(take(fAlarms, started.size()), started);
    click("bStopAlarm");
    EXPECT_EQ(take(fAlarms, stopped.size()), stopped);
    auto entries = shownTraffic(4);
    // The first entry is the file notice, flagged rx like the waveform notices.
    EXPECT_EQ(entries[0].text, QStringLiteral("Sent fromFile"));
    EXPECT_TRUE(entries[0].rx);

    // A file that cannot be read, or a cancelled dialog, keeps what was loaded.
    TDialogs::current().answerFile(folder.filePath("missing.hl7"));
    // With no answer queued, the dialog counts as cancelled: no second error is raised, and the
    // stop still sends the file loaded earlier.
    choose("rgStatus", QStringLiteral("Load Alarm from file"));
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors()[0].contains(QStringLiteral("missing.hl7")));
    choose("rgStatus", QStringLiteral("Load Alarm from file"));
    click("bStopAlarm");
    EXPECT_EQ(take(fAlarms, stopped.size()), stopped);
}

TEST_F(EGatewayPanelTest, FolderButtonsLoadEachTraceFileOnceAndRestartItsReplay) {
    QDir(folder.path()).mkdir("traces");
    // File 1 of each kind opens with a line other than the trace header, and file 2 with the
    // header. The alarm button lands on file 2, and the result button marks file 1 as not correct.
    writeFile(folder.filePath("traces/ALARMS_EGATEWAY_1.log"), "no marker here\r\n" + traceFile({"MSH|1|"}));
    writeFile(folder.filePath("traces/ALARMS_EGATEWAY_2.log"), traceFile({"MSH|777|"}));
    writeFile(folder.filePath("traces/RESULTS_EGATEWAY_1.log"), "\r\n" + traceFile({"MSH|5|"}));
    open({QStringLiteral("debug")});
    choose("RGegw", QStringLiteral("eGateway 7.1 from folder"));
    edit("EditResult")->setText(folder.filePath("traces"));
    auto* name = control<QLabel>("lblName");
    const QByteArray message = "\x0bMSH|777|\r\nPID|||1\r\n\r\x1c\r";

    click("btnSendAlarmDirectory");
    EXPECT_EQ(name->text(), QStringLiteral("ALARMS_EGATEWAY_2.log"));
    // NameResult lists the loaded names, each followed by a comma. A second click neither adds the
    // name again nor keeps the old replay position.
    EXPECT_EQ(panel->NameResult(), QStringLiteral("ALARMS_EGATEWAY_2.log,"));
    click("bSendAlarm");
    click("bSendAlarm");
    EXPECT_EQ(take(fAlarms, message.size()), message);
    EXPECT_EQ(shownTraffic(2)[1].text, QString()) << "one message in the file";

    click("btnSendAlarmDirectory");
    EXPECT_EQ(name->text(), QStringLiteral("ALARMS_EGATEWAY_2.log"));
    EXPECT_EQ(panel->NameResult(), QStringLiteral("ALARMS_EGATEWAY_2.log,"));
    click("bSendAlarm");
    EXPECT_EQ(take(fAlarms, message.size()), message) << "replay starts again at the top";

    click("btnSendResultDirectory");
    EXPECT_EQ(name->text(), QStringLiteral("RESULTS_EGATEWAY_1.log not correct"));
    // A failed result file leaves the alarm list as it was, and by this point a folder button has
    // written the parameters file.
    EXPECT_EQ(panel->NameResult(), QStringLiteral("ALARMS_EGATEWAY_2.log,"));
    EXPECT_TRUE(QFile::exists(TeGatewayParameters::pathFor(TAppContext::executablePath())));
}

TEST_F(EGatewayPanelTest, ReplayTimerSendsOnePerTickUntilStoppedOrATickFails) {
    QDir(folder.path()).mkdir("traces");
    writeFile(folder.filePath("traces/RESULTS_EGATEWAY_a.log"), traceFile({"MSH|42|"}));
    open({QStringLiteral("debug")});
    choose("RGegw", QStringLiteral("eGateway 7.1 from folder"));
    edit("EditResult")->setText(folder.filePath("traces"));
    click("btnSendResultDirectory");
    // The replay timer is found by its object name. Its one-second interval is checked, but the
    // test calls TimerResultTimer directly instead of waiting for ticks.
    auto* timer = panel->findChild<QTimer*>(QStringLiteral("TimerResult"));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 1000);
    EXPECT_FALSE(timer->isActive());

    click("SpeedButton1");
    EXPECT_TRUE(timer->isActive());
    panel->TimerResultTimer();
    const QByteArray message = "\x0bMSH|42|\r\nPID|||1\r\n\r\x1c\r";
    EXPECT_EQ(take(fResults, message.size()), message);
    panel->TimerResultTimer();
    const auto entries = shownTraffic(2);
    // An exhausted replay keeps ticking with empty messages; only SpeedButton2 stops the timer.
    EXPECT_EQ(entries[1].text, QString()) << "an exhausted replay sends empty messages";
    EXPECT_TRUE(timer->isActive());
    click("SpeedButton2");
    EXPECT_FALSE(timer->isActive());

    // A tick that fails leaves the timer off.
    click("SpeedButton1");
    // The parameters file now lies in a folder that does not exist, so the tick fails:
    // TErrorReporter::run returns false, one error is recorded, and the timer is left off.
    TAppContext::setExecutablePath(folder.filePath("missing/tester"));
    EXPECT_FALSE(TErrorReporter::run([&] { panel->TimerResultTimer(); }));
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(errors().size(), 1);
}

TEST_F(EGatewayPanelTest, FirstArgumentDebugExactlySelectsDebugMode) {
    struct Case {
        QStringList arguments;
        bool debug;
    };
    const Case cases[] = {
        {{}, false}, {{"Debug"}, false}, {{"x", "debug"}, false}, {{"debug"}, true}, {{"debug", "x"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        open(c.arguments);
        EXPECT_EQ(shown("lLabel"), !c.debug);
        EXPECT_EQ(shown("PAlarm"), !c.debug);
        EXPECT_EQ(shown("RGegw"), c.debug);
        EXPECT_EQ(shown("PDebug"), c.debug);
        EXPECT_FALSE(shown("GroupBoxFolder"));
        // Each mode starts on its own version entry and on Start.
        EXPECT_EQ(checked("RGegw"), c.debug ? "eGateway 7.1 using ROOM Number" : "eGateway  7.1");
        EXPECT_EQ(checked("rgStarted"), QStringLiteral("Start"));
    }
    // Only the from-folder version shows the folder box; choosing another entry hides it again.
    choose("RGegw", QStringLiteral("eGateway 7.1 from folder"));
    EXPECT_TRUE(shown("GroupBoxFolder"));
    choose("RGegw", QStringLiteral("eGateway Tester"));
    EXPECT_FALSE(shown("GroupBoxFolder"));
}

TEST_F(EGatewayPanelTest, StatusShowsOnlyTheBoxesItUses) {
    struct Case {
        const char* status;
        bool codes;
        bool location;
        bool waveform;
    };
    // The code boxes show for the three plain statuses, the location boxes for every status except
    // the file load, and the waveform list only for the waveform status.
    const Case cases[] = {
        {"Alarm", true, true, false},
        {"Pause", true, true, false},
        {"Silence", true, true, false},
        {"Alarm with WaveForm", false, true, true},
        {"Load Alarm from file", false, false, false},
    };
    open();
    EXPECT_FALSE(shown("cbImg"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        choose("rgStatus", QLatin1String(c.status));
        for (const char* name : {"lParameterCode", "eParameterCode", "lAlarmEvent", "eAlarmEvent"})
            EXPECT_EQ(shown(name), c.codes) << name;
        for (const char* name : {"lBed", "eBed", "lDepartment", "eDepartment", "lRoom", "eRoom"})
            EXPECT_EQ(shown(name), c.location) << name;
        EXPECT_EQ(shown("lcbImg"), c.waveform);
        EXPECT_EQ(shown("cbImg"), c.waveform);
    }
    EXPECT_TRUE(errors().isEmpty()) << "a cancelled file dialog is no error";
}

TEST_F(EGatewayPanelTest, TesterButtonSendsTheTesterTemplateAndComesBackToVersion3) {
    open();
    const QString port = edit("ePort")->text();
    // A tester send that fails still leaves the normal-mode version behind.
    edit("ePort")->setText(QStringLiteral("none"));
    click("sbTester");
    ASSERT_EQ(errors().size(), 1);
    EXPECT_EQ(checked("RGegw"), QStringLiteral("eGateway  7.1"));
    edit("ePort")->setText(port);

    click("bStopAlarm");
    const QByteArray stopped = version3("end", "inactive", "150456");
    EXPECT_EQ(take(fAlarms, stopped.size()), stopped);

    click("sbTester");
    // The expected tester bytes: alarm template 7 with the default location in segment 2 and the
    // started phase and state in segments 6 and 7.
    QStringList tester = TeGatewayTemplates::alarm(7);
    tester[2] = QStringLiteral("PV1||I|CARDIO^14^12345");
    tester[6].replace(QStringLiteral("$ALARMSTATE$"), QStringLiteral("start"));
    tester[7].replace(QStringLiteral("$ALARMMODE$"), QStringLiteral("active"));
    const QByteArray expected = TMllp::frame(tester).toLatin1();
    EXPECT_EQ(take(fAlarms, expected.size()), expected);
    EXPECT_EQ(checked("rgStarted"), QStringLiteral("Start"));
    EXPECT_EQ(checked("RGegw"), QStringLiteral("eGateway  7.1"));

    click("bStartAlarm");
    const QByteArray started = version3("start", "active", "150456");
    EXPECT_EQ(take(fAlarms, started.size()), started);
}

TEST_F(EGatewayPanelTest, ParametersFileIsSavedBesideTheExecutableAndReadBackUpperCased) {
    struct Case {
        QString executable;
        QString ini;
    };
    const QString root = folder.path();
    // pathFor cuts the path at its first dot anywhere, so a dot in the temporary folder would move
    // the file; such runs are skipped.
    if (root.contains(QLatin1Char('.'))) GTEST_SKIP() << "the temporary folder's path holds a dot";
    QDir(root).mkpath("tools.old");
    // tools.old/tester.exe gives tools.ini in the parent folder, because the cut falls at the
    // folder's dot.
    const Case cases[] = {
        {root + "/tester", root + "/tester.ini"},
        {root + "/tools.old/tester.exe", root + "/tools.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.executable.toStdString());
        TAppContext::setExecutablePath(c.executable);
        open();
        edit("eDepartment")->setText(QStringLiteral("cardio"));
        edit("eBed")->setText(QStringLiteral("b7"));
        click("bStartAlarm");
        EXPECT_TRUE(QFile::exists(c.ini));

        // Toggling Enable off and on reloads the boxes from the file, upper-cased. The unsaved
        // other is replaced by CARDIO, and room keeps its saved 14.
        edit("eDepartment")->setText(QStringLiteral("other"));
        auto* enable = control<QCheckBox>("cbEnabled");
        QTest::mouseClick(enable, Qt::LeftButton);
        QTest::mouseClick(enable, Qt::LeftButton);
        EXPECT_EQ(edit("eDepartment")->text(), QStringLiteral("CARDIO"));
        EXPECT_EQ(edit("eBed")->text(), QStringLiteral("B7"));
        EXPECT_EQ(edit("eRoom")->text(), QStringLiteral("14"));
        // Removing the file lets the next case start without one.
        QFile::remove(c.ini);
    }
}

}  // namespace
