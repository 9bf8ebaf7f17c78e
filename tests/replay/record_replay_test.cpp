#include <gtest/gtest.h>

#include <sys/socket.h>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpSocket>
#include <QTimer>
#include <QToolButton>

#include "app/frame_factory.h"
#include "core/client_channel.h"
#include "devices/ge_carescape_protocol.h"
#include "fake_client.h"
#include "fake_server.h"
#include "panel_test.h"
#include "platform/dialogs.h"
#include "platform/native_socket.h"
#include "platform/socket_port.h"
#include "recording_dialogs.h"
#include "replay/recorder_instrument_frame.h"
#include "replay/replay_client.h"
#include "replay/replay_instrument_frame.h"
#include "wait_until.h"

namespace {

QByteArray geAlarmRequest() {
    QByteArray request(20, 'x');
    request[15] = '\x04';
    return request;
}

QByteArray hl7(const char* aTime, const char* aControlId) {
    return QByteArray("\x0bMSH|^~\\&|VANTRIX||DEDALUS||") + aTime + "||ORU^R01|" + aControlId +
           "|P|2.4\rPID|1||123^^^^PI||Rossi^Mario\r\x1c\r";
}

// A simulator recorded as the real device, its request as the middleware sends it,
// and the request the middleware sends when the recording is replayed.
struct TDeviceRow {
    const char* instrument;
    const char* server;
    std::vector<const char*> startClicks;
    QByteArray request;
    QByteArray replayRequest;
    // The control id the replayed acknowledgement must carry; none for other protocols.
    QByteArray controlId;
};

void PrintTo(const TDeviceRow& row, std::ostream* out) {
    *out << row.instrument;
}

const TDeviceRow kDevices[] = {
    {"BD Alaris Infusion Pump", "tcpServer", {"cbEnabled", "bOpenPort"}, "status?\r\n", "status?\r\n", {}},
    {"GE Carescape B650", "testerPort", {"bOpenPort"}, geAlarmRequest(), geAlarmRequest(), {}},
    {"Dedalus Ormaweb",
     "tcpServer",
     {"bStart"},
     hl7("20220906140533", "1001"),
     hl7("20221231235959", "A-2002"),
     "A-2002"},
};

void clickButton(QWidget* aPanel, const char* aName) {
    auto* button = aPanel->findChild<QAbstractButton*>(QLatin1String(aName));
    ASSERT_NE(button, nullptr) << aName;
    QTest::mouseClick(button, Qt::LeftButton);
}

// The Recorder is the panel under test; the device and the Replay stand beside it.
class RecordReplay : public TPanelTest<TRecorderInstrumentFrame> {
protected:
    RecordReplay() : TPanelTest(QStringLiteral("Recorder")) {}

    void TearDown() override {
        replay.reset();
        device.reset();
        TPanelTest::TearDown();
    }

    QString recordingPath() const { return folder.filePath("session.jsonl"); }

    quint16 startDevice(const TDeviceRow& aRow) {
        device.reset(TFrameFactory::NewInstrumentFrame(QLatin1String(aRow.instrument), nullptr));
        device->show();
        device->findChild<QLineEdit*>("ePort")->setText("0");
        for (const char* name : aRow.startClicks) clickButton(device.get(), name);
        return device->findChild<TTcpServer*>(QLatin1String(aRow.server))->listeningPort();
    }

    quint16 startRecorder(quint16 aTarget) {
        setTicked("cbEnabled", true);
        edit("eTargetPort")->setText(QString::number(aTarget));
        edit("eRecording")->setText(recordingPath());
        return listenWith("bOpenPort");
    }

    // A Replay of the recording, set up by aSetUp, then started.
    void makeReplay(const std::function<void(TReplayInstrumentFrame&)>& aSetUp = {}) {
        replay = std::make_unique<TReplayInstrumentFrame>(QStringLiteral("Replay"));
        replay->show();
        clickButton(replay.get(), "cbEnabled");
        replayEdit("eRecording")->setText(recordingPath());
        replayEdit("ePort")->setText("0");
        if (aSetUp) aSetUp(*replay);
        clickButton(replay.get(), "bStart");
    }
    quint16 replayPort() const { return replay->findChild<TTcpServer*>("tcpServer")->listeningPort(); }
    QLineEdit* replayEdit(const char* aName) const {
        return replay->findChild<QLineEdit*>(QLatin1String(aName));
    }

    // Sends the request and takes the whole answer, which ends with CR LF.
    static QByteArray exchange(TFakeClient& aClient, const QByteArray& aRequest) {
        aClient.send(aRequest);
        EXPECT_TRUE(waitUntil([&] { return aClient.received().endsWith("\r\n"); }));
        return aClient.takeReceived();
    }

    std::unique_ptr<TInstrumentFrame> device;
    std::unique_ptr<TReplayInstrumentFrame> replay;
};

class RecordReplayDevice : public RecordReplay, public ::testing::WithParamInterface<TDeviceRow> {};

TEST_P(RecordReplayDevice, ARecordedSessionReplaysWithTheSameBytes) {
    const TDeviceRow& row = GetParam();
    const quint16 recorder = startRecorder(startDevice(row));

    TFakeClient middleware;
    ASSERT_TRUE(middleware.connectTo(recorder));
    const QByteArray recorded = exchange(middleware, row.request);
    ASSERT_FALSE(recorded.isEmpty());
    // Each read is a pane line named after the side it came from (the device shows its own too).
    const auto recorderLine = [&](const QString& aSide) -> std::optional<TTrafficRecorder::Entry> {
        for (const TTrafficRecorder::Entry& entry : traffic.entries())
            if (entry.text.mid(9).startsWith(aSide + " #1: ")) return entry;
        return std::nullopt;
    };
    ASSERT_TRUE(waitUntil([&] { return recorderLine("server").has_value(); }));
    ASSERT_TRUE(recorderLine("client").has_value());
    EXPECT_EQ(recorderLine("client")->origin.bytes, row.request);
    EXPECT_TRUE(recorderLine("client")->rx);
    EXPECT_FALSE(recorderLine("server")->rx);
    middleware.close();
    device.reset();

    makeReplay();
    ASSERT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
    TFakeClient again;
    ASSERT_TRUE(again.connectTo(replayPort()));
    const QByteArray replayed = exchange(again, row.replayRequest);
    if (row.controlId.isEmpty()) {
        EXPECT_EQ(replayed, recorded);
    } else {
        EXPECT_NE(replayed, recorded);
        EXPECT_EQ(replayed, QByteArray(recorded).replace("MSA|AA|1|", "MSA|AA|" + row.controlId + "|"));
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, RecordReplayDevice, ::testing::ValuesIn(kDevices));

TEST_F(RecordReplay, TheRecordingHoldsEachReadWithItsConnectionAndSide) {
    TFakeServer target;
    const quint16 recorder = startRecorder(target.listen());
    TFakeClient first, second;
    ASSERT_TRUE(first.connectTo(recorder));
    ASSERT_TRUE(target.waitForConnections(1));
    ASSERT_TRUE(second.connectTo(recorder));
    ASSERT_TRUE(target.waitForConnections(2));
    first.send("one\r\n");
    ASSERT_TRUE(target.waitForBytes(5, 0));
    target.send("ONE\r\n", 0);
    ASSERT_TRUE(first.waitForBytes(5));
    second.send("two\r\n");
    ASSERT_TRUE(target.waitForBytes(5, 1));
    EXPECT_EQ(first.received(), "ONE\r\n");

    const TRecording recording = TRecording::read(recordingPath());
    ASSERT_EQ(recording.events.size(), 3);
    EXPECT_EQ(recording.events[0].connection, 1);
    EXPECT_EQ(recording.events[0].side, TRecordingSide::Client);
    EXPECT_EQ(recording.events[1].side, TRecordingSide::Server);
    EXPECT_EQ(recording.events[1].bytes, "ONE\r\n");
    EXPECT_EQ(recording.events[2].connection, 2);
    EXPECT_EQ(recording.events[2].bytes, "two\r\n");
}

TEST_F(RecordReplay, AHalfCloseIsPassedOnAndTheAnswerStillComesBack) {
    const quint16 recorder = startRecorder(startDevice(kDevices[0]));
    TFakeClient middleware;
    ASSERT_TRUE(middleware.connectTo(recorder));
    // Done sending: the pump still answers what it read, then ends the connection.
    middleware.send("status?\r\n");
    middleware.halfClose();
    EXPECT_TRUE(waitUntil([&] { return middleware.received().startsWith("<?xml"); }));
    EXPECT_TRUE(middleware.waitForDisconnect());
}

// A name is looked up while the connection's loop goes on serving.
TEST_F(RecordReplay, ATargetNamedByHostIsLookedUpAndRelayedTo) {
    const quint16 pump = startDevice(kDevices[0]);
    edit("eTargetAddress")->setText("localhost");
    const quint16 recorder = startRecorder(pump);
    TFakeClient middleware;
    ASSERT_TRUE(middleware.connectTo(recorder));
    EXPECT_TRUE(exchange(middleware, "status?\r\n").startsWith("<?xml"));
}

// The target stops sending first: the client sees the end, and what it sends after
// still reaches the target, which only stopped talking.
TEST_F(RecordReplay, AfterTheTargetHalfClosesTheClientsLaterBytesStillReachIt) {
    TFakeServer target;
    const quint16 recorder = startRecorder(target.listen());
    const int client = TNativeSocket::connectTo(QHostAddress::LocalHost, recorder, 2000);
    ASSERT_TRUE(target.waitForConnections(1));
    target.halfClose();
    char byte = 0;
    qsizetype count = 0;
    ASSERT_TRUE(waitUntil([&] {
        return TNativeSocket::waitFor(client, false, 0) &&
               TNativeSocket::receive(client, &byte, 1, count) == TNativeSocket::TResult::Ended;
    }));
    const QByteArray late = "late request\r\n";
    ASSERT_EQ(TNativeSocket::send(client, late.constData(), late.size(), count),
              TNativeSocket::TResult::Done);
    EXPECT_TRUE(target.waitForBytes(late.size()));
    EXPECT_EQ(target.received(), late);
    TNativeSocket::close(client);
}

// Nothing ever reads what the Recorder forwards: its stop still ends every relay at once.
TEST_F(RecordReplay, ATargetThatNeverReadsDoesNotHoldAStop) {
    const int stuck = TNativeSocket::listenOn(0, false, QHostAddress(QHostAddress::LocalHost));
    ASSERT_GE(stuck, 0);
    const quint16 recorder = startRecorder(TNativeSocket::localPort(stuck));
    TFakeClient middleware;
    ASSERT_TRUE(middleware.connectTo(recorder));
    middleware.send(QByteArray(64 * 1024 * 1024, 'x'));
    // Long enough for the target's buffers to fill and the relay to wait on them.
    runEventLoop(1s);
    QElapsedTimer clock;
    clock.start();
    click("bClosePort");
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_TRUE(middleware.waitForDisconnect());
    TNativeSocket::close(stuck);
}

TEST_F(RecordReplay, ThePanelsFaultsApplyToWhatItForwardsBothWays) {
    TFakeServer target;
    const quint16 recorder = startRecorder(target.listen());
    TFakeClient middleware;
    ASSERT_TRUE(middleware.connectTo(recorder));
    ASSERT_TRUE(target.waitForConnections(1));
    click("bFaults");
    edit("eFaultDrop")->setText("2");
    // Each read in turn, once the Recorder has shown it: every second one is dropped, each way.
    for (const char* piece : {"1,", "2,", "3,"}) {
        middleware.send(piece);
        ASSERT_TRUE(
            waitUntil([&] { return traffic.texts().contains(QStringLiteral("client #1: ") + piece); }));
    }
    ASSERT_TRUE(target.waitForBytes(4));
    for (const char* piece : {"a", "b", "c"}) {
        target.send(piece);
        ASSERT_TRUE(
            waitUntil([&] { return traffic.texts().contains(QStringLiteral("server #1: ") + piece); }));
    }
    ASSERT_TRUE(middleware.waitForBytes(2));
    runEventLoop(100ms);
    EXPECT_EQ(target.received(), "1,3,");
    EXPECT_EQ(middleware.received(), "ac");
}

TEST_F(RecordReplay, AResetIsPassedOnEachWay) {
    TFakeServer target;
    const quint16 recorder = startRecorder(target.listen());
    TFakeClient middleware;
    ASSERT_TRUE(middleware.connectTo(recorder));
    ASSERT_TRUE(target.waitForConnections(1));
    target.resetConnection();
    EXPECT_TRUE(waitUntil([&] { return middleware.endedByReset(); }));

    // The side that connected resets: the target's connection ends with a reset too.
    QTcpSocket resetting;
    resetting.connectToHost(QHostAddress::LocalHost, recorder);
    ASSERT_TRUE(resetting.waitForConnected(5000));
    ASSERT_TRUE(target.waitForConnections(2));
    const linger now{1, 0};
    ASSERT_EQ(::setsockopt(int(resetting.socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now), 0);
    resetting.abort();
    EXPECT_TRUE(waitUntil([&] { return target.endedByReset(1); }));
}

TEST_F(RecordReplay, AnUnreachableTargetEndsTheConnectionWithAPaneLine) {
    const quint16 recorder = startRecorder(freeTcpPort());
    TFakeClient middleware;
    // The connection may already be gone by the time the client looks.
    middleware.connectTo(recorder);
    ASSERT_TRUE(traffic.waitForCount(1));
    EXPECT_TRUE(waitUntil([&] { return !middleware.isConnected(); }));
    EXPECT_TRUE(traffic.texts()[0].startsWith("client #1: cannot connect to 127.0.0.1:"))
        << traffic.texts()[0].toStdString();
    // Reported as every connection's failure is, so the run's status says it.
    ASSERT_TRUE(waitUntil([] { return !TRecordingDialogs::instance().errors().isEmpty(); }));
    EXPECT_TRUE(
        TRecordingDialogs::instance().errors()[0].startsWith("Recorder: cannot connect to 127.0.0.1:"))
        << TRecordingDialogs::instance().errors()[0].toStdString();
}

// A recording written by hand: the device as the server, one conversation.
void writeRecording(const QString& aPath, const QList<TRecordingEvent>& aEvents) {
    TRecordingWriter writer(aPath);
    for (const TRecordingEvent& event : aEvents) writer.add(event);
}

TRecordingEvent event(int aMs, TRecordingSide aSide, const QByteArray& aBytes) {
    return {.time = QDateTime(QDate(2022, 9, 6), QTime(14, 0)).addMSecs(aMs),
            .connection = 1,
            .side = aSide,
            .bytes = aBytes};
}

TEST_F(RecordReplay, AnUnmatchedRequestGetsTheFallbackAndItsPaneLine) {
    writeRecording(recordingPath(), {event(0, TRecordingSide::Client, "status?\r\n"),
                                     event(10, TRecordingSide::Server, "ok\r\n")});
    struct Case {
        const char* fallback;
        QByteArray answer;
        bool closes;
    };
    const Case cases[] = {{"Silence", "", false}, {"Fixed answer", "sorry\r\n", false}, {"Close", "", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fallback);
        makeReplay([&](TReplayInstrumentFrame& aReplay) {
            aReplay.findChild<QComboBox*>("cbFallback")->setCurrentText(QLatin1String(c.fallback));
            aReplay.findChild<QLineEdit*>("eFixedAnswer")->setText("sorry\\r\\n");
        });
        TFakeClient middleware;
        ASSERT_TRUE(middleware.connectTo(replayPort()));
        middleware.send("what?\r\n");
        ASSERT_TRUE(waitUntil([&] { return traffic.texts().contains("no recorded answer"); }));
        if (c.closes) {
            EXPECT_TRUE(middleware.waitForDisconnect());
        } else if (!c.answer.isEmpty()) {
            ASSERT_TRUE(middleware.waitForBytes(c.answer.size()));
            EXPECT_EQ(middleware.received(), c.answer);
        }
        // The recorded request still gets its recorded answer on an open connection.
        if (!c.closes) {
            middleware.takeReceived();
            EXPECT_EQ(exchange(middleware, "status?\r\n"), "ok\r\n");
        }
        replay.reset();
    }
}

TEST_F(RecordReplay, ABadRecordingIsAnErrorNamingItsLine) {
    QFile file(recordingPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(event(0, TRecordingSide::Client, "x").toJsonLine() + "{\"connection\":1}\n");
    file.close();
    makeReplay();
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors()[0].contains(recordingPath() + ", line 2: missing field \"side\""))
        << errors()[0].toStdString();
    EXPECT_TRUE(replay->findChild<QPushButton*>("bStart")->isEnabled());
}

TEST_F(RecordReplay, ARecordingWithNoEventsIsAnErrorNamingIt) {
    for (const QByteArray& content : {QByteArray(), QByteArray("\n \r\n")}) {
        TRecordingDialogs::instance().clear();
        QFile file(recordingPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        makeReplay();
        ASSERT_EQ(errors().size(), 1);
        EXPECT_TRUE(errors()[0].contains("recording " + recordingPath() + " holds no events"))
            << errors()[0].toStdString();
        EXPECT_TRUE(replay->findChild<QPushButton*>("bStart")->isEnabled());
    }
}

// The peer ends its frames with FS CR LF: the LF comes before its next request.
TEST_F(RecordReplay, InMllpWhatComesBetweenFramesIsDroppedWithAPaneLine) {
    const QByteArray first = hl7("20220906140533", "1001");
    const QByteArray second = hl7("20220906140534", "1002");
    const auto ack = [](const QByteArray& aControlId) {
        return "\x0bMSH|^~\\&|M||V|D|2018||ACK|1|P|2.4\rMSA|AA|" + aControlId + "|\r\x1c\r";
    };
    writeRecording(
        recordingPath(),
        {event(0, TRecordingSide::Client, first), event(10, TRecordingSide::Server, ack("1001")),
         event(20, TRecordingSide::Client, second), event(30, TRecordingSide::Server, ack("1002"))});
    makeReplay();
    ASSERT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
    TFakeClient middleware;
    ASSERT_TRUE(middleware.connectTo(replayPort()));
    for (const QByteArray& request : {first, second}) {
        middleware.send(request + "\n");
        ASSERT_TRUE(waitUntil([&] { return middleware.received().endsWith("\x1c\r"); }));
        EXPECT_EQ(middleware.takeReceived(), ack(TReplayConversation::controlId(request)));
    }
    EXPECT_TRUE(traffic.texts().contains("dropped between frames: \n"));
    EXPECT_FALSE(traffic.texts().contains("no recorded answer"));
}

// A pass over the whole recording for each connection took half a minute here; one pass
// takes about a second in a debug build.
// Start grows with the recorded connections as a line per connection does: four times
// the connections take about four times as long, where a pass per connection took sixteen.
// A ratio, so that a slow or sanitized build judges the same.
TEST_F(RecordReplay, StartGrowsLinearlyWithTheRecordedConnections) {
    // One line, its connection renumbered: making each event anew takes longer than the start.
    const QByteArray line = event(0, TRecordingSide::Client, "status?\r\n").toJsonLine();
    ASSERT_TRUE(line.contains("\"connection\":1,"));
    const auto startWith = [&](int aConnections) {
        replay.reset();
        QFile file(recordingPath());
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (int connection = 1; connection <= aConnections; ++connection)
            file.write(QByteArray(line).replace("\"connection\":1,",
                                                "\"connection\":" + QByteArray::number(connection) + ","));
        file.close();
        QElapsedTimer clock;
        clock.start();
        makeReplay();
        const qint64 elapsed = std::max<qint64>(1, clock.elapsed());
        EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
        return elapsed;
    };
    const qint64 small = startWith(10'000);
    const qint64 large = startWith(40'000);
    EXPECT_LT(large, 8 * small) << small << " ms for 10,000 connections, " << large << " ms for 40,000";
}

TEST_F(RecordReplay, AClientReplayAtSpeedTwoSendsAtHalfTheRecordedGaps) {
    writeRecording(recordingPath(),
                   {event(0, TRecordingSide::Client, "A"), event(400, TRecordingSide::Client, "B"),
                    event(500, TRecordingSide::Server, "ack"), event(1500, TRecordingSide::Client, "C")});
    TFakeServer middleware;
    const quint16 port = middleware.listen();
    makeReplay([&](TReplayInstrumentFrame& aReplay) {
        for (auto* radio : aReplay.findChildren<QRadioButton*>())
            if (radio->text() == "Client") radio->click();
        aReplay.findChild<QLineEdit*>("ePeerPort")->setText(QString::number(port));
        aReplay.findChild<QLineEdit*>("eSpeed")->setText("2");
    });
    ASSERT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
    ASSERT_EQ(replay->clients().size(), 1);
    TReplayClient& client = *replay->clients().first();
    // Driven by its ticks: each interval is the recorded gap halved.
    client.timer()->stop();
    if (client.position() == 0) client.tick();
    ASSERT_TRUE(middleware.waitForBytes(1));
    EXPECT_EQ(client.timer()->interval(), 200);
    client.timer()->stop();
    client.tick();
    ASSERT_TRUE(middleware.waitForBytes(2));
    // B had an answer in the recording: the next waits for one, up to the timeout.
    EXPECT_TRUE(client.waitingForAnswer());
    EXPECT_EQ(client.timer()->interval(), TReplayClient::kAnswerTimeoutMs);
    middleware.send("ack");
    ASSERT_TRUE(waitUntil([&] { return !client.waitingForAnswer(); }));
    EXPECT_EQ(client.timer()->interval(), 500);
    client.timer()->stop();
    client.tick();
    ASSERT_TRUE(middleware.waitForBytes(3));
    EXPECT_EQ(middleware.received(), "ABC");
    EXPECT_TRUE(client.finished());
}

// The middleware greeted on connect before the device's first message: the replay waits for it.
TEST_F(RecordReplay, AClientReplayWaitsForTheGreetingThePeerSentFirst) {
    writeRecording(recordingPath(),
                   {event(1000, TRecordingSide::Server, "hello\r\n"),
                    event(1300, TRecordingSide::Client, "A"), event(1400, TRecordingSide::Server, "ack")});
    TFakeServer middleware;
    const quint16 port = middleware.listen();
    makeReplay([&](TReplayInstrumentFrame& aReplay) {
        for (auto* radio : aReplay.findChildren<QRadioButton*>())
            if (radio->text() == "Client") radio->click();
        aReplay.findChild<QLineEdit*>("ePeerPort")->setText(QString::number(port));
    });
    ASSERT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
    ASSERT_EQ(replay->clients().size(), 1);
    TReplayClient& client = *replay->clients().first();
    EXPECT_TRUE(client.waitingForAnswer());
    EXPECT_EQ(client.timer()->interval(), TReplayClient::kAnswerTimeoutMs);
    // Connected, so the greeting can come; nothing sent before it.
    ASSERT_TRUE(middleware.waitForConnections(1));
    middleware.send("hello\r\n");
    ASSERT_TRUE(waitUntil([&] { return !client.waitingForAnswer(); }));
    EXPECT_TRUE(middleware.received().isEmpty());
    // The recorded pause after the greeting, then the first message.
    EXPECT_EQ(client.position(), 0);
    EXPECT_EQ(client.timer()->interval(), 300);
    client.timer()->stop();
    client.tick();
    ASSERT_TRUE(middleware.waitForBytes(1));
    EXPECT_EQ(middleware.received(), "A");
}

}  // namespace

TEST_F(RecordReplay, BothPanelsPickTheRecordingThroughTheDialogsAndTheClientRoleLocksTheServerFields) {
    setTicked("cbEnabled", true);
    TReplayInstrumentFrame replayPanel(QStringLiteral("Replay"));
    replayPanel.show();
    clickButton(&replayPanel, "cbEnabled");
    // The automation's file action answers the picker as a user would.
    for (QWidget* each : {static_cast<QWidget*>(panel.get()), static_cast<QWidget*>(&replayPanel)}) {
        TDialogs::current().answerFile(recordingPath());
        clickButton(each, "bRecording");
        EXPECT_EQ(each->findChild<QLineEdit*>("eRecording")->text(), recordingPath());
    }
    // Cancelled, the box keeps its text.
    TDialogs::current().answerFile(QString());
    clickButton(&replayPanel, "bRecording");
    EXPECT_EQ(replayPanel.findChild<QLineEdit*>("eRecording")->text(), recordingPath());

    for (const char* role : {"Client", "Server"}) {
        for (auto* radio : replayPanel.findChildren<QRadioButton*>())
            if (radio->text() == QLatin1String(role)) radio->click();
        const bool server = QLatin1String(role) == QLatin1String("Server");
        for (const char* name : {"ePort", "cbFallback", "eFixedAnswer"})
            EXPECT_EQ(replayPanel.findChild<QWidget*>(QLatin1String(name))->isEnabled(), server)
                << role << name;
        for (const char* name : {"ePeerAddress", "ePeerPort", "eSpeed", "eLocalAddress", "eRecording"})
            EXPECT_TRUE(replayPanel.findChild<QWidget*>(QLatin1String(name))->isEnabled()) << role << name;
    }
}
