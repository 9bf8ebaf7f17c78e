/*
 * Drives the Cozy Baby panel only through its named widgets, the recorded traffic pane, the
 * recording dialogs and the daily log file, with the clock fixed at 10:00:55. In server mode the
 * panel listens on a free port; writing that port back into ePort makes its own client half
 * (canned actions, trace replay) send to that listener, so one panel can both send and decode.
 * Fake clients and servers stand in for the gateways and the middleware. Each test builds a fresh
 * panel, and beforePanel runs first so stored settings are in place before the panel reads them.
 */
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <memory>

#include "cozy_baby_fixtures.h"
#include "devices/cozy_baby_instrument_frame.h"
#include "devices/cozy_baby_log.h"
#include "fake_client.h"
#include "fake_server.h"
#include "hex_trace.h"
#include "panel_test.h"
#include "platform/app_context.h"
#include "platform/clock.h"
#include "platform/error_reporter.h"
#include "platform/tcp_server.h"
#include "platform/win1252.h"
#include "recording_dialogs.h"
#include "temp_folder.h"
#include "traffic_recorder.h"
#include "wait_until.h"

namespace {

// The key the panel is expected to show and store when no key is saved; its 32 characters match
// the kl256 length.
const QString kFactoryKey = QStringLiteral("97531864209753186420975318642097");

// Shared fixture: every helper here acts on the panel through control names, so a renamed widget
// shows up as a failing lookup.
class CozyBabyFrameTest : public TPanelTest<TCozyBabyInstrumentFrame> {
public:
    CozyBabyFrameTest() : TPanelTest(QStringLiteral("Cozy Baby")) {}

    // Runs before the panel is built: the fixed time makes every log stamp read 10:00:55, and
    // presetSettings must store values now because the panel reads them when it starts.
    void beforePanel() override {
        setTime(QDateTime(QDate(2022, 9, 5), QTime(10, 0, 55)));
        presetSettings();
    }

    // Default: nothing stored, so the panel falls back to its factory key; CozyBabySiteKeyTest
    // overrides this.
    virtual void presetSettings() {}

    // Clicking an Actions radio button sends that canned packet at once, so each call here puts
    // bytes on the wire.
    void chooseAction(int item) {
        QTest::mouseClick(control<QRadioButton>(qPrintable(QStringLiteral("rbActionsItem%1").arg(item))),
                          Qt::LeftButton);
    }
    // An item the box lacks gives findText -1, and setCurrentIndex(-1) leaves no item chosen; the
    // "" key length case relies on this.
    void choose(const char* combo, const QString& item) const {
        QComboBox* box = control<QComboBox>(combo);
        box->setCurrentIndex(box->findText(item));
    }
    // Sets all four decode settings on the panel; the round trip applies them after the listener
    // is open, which works only because the panel reads these controls for each packet.
    void apply(const TCozyBabySettings& settings) const {
        edit("Key")->setText(settings.key);
        choose("ComboBoxLength", settings.keyLength);
        choose("ComboBoxAType", settings.aType);
        choose("ComboBoxPadding", settings.padding);
    }
    TTcpServer* listener() const { return control<TTcpServer>("tcpServer"); }

    // Server mode, listening on a free port that ePort then names, so the
    // client half reaches the panel's own listener.
    quint16 openListener() {
        click("rbServer");
        edit("ePort")->setText("0");
        click("cbEnabled");
        click("ButtonOpen");
        const quint16 port = listener()->listeningPort();
        EXPECT_NE(port, 0);
        edit("ePort")->setText(QString::number(port));
        return port;
    }

    // Reads today's log from the path TClock gives; the file is Windows-1252 with CRLF endings,
    // and removeLast drops the empty piece after the final CRLF. A missing file gives an empty
    // list.
    QStringList logLines() const {
        QFile file(TCozyBabyLog::filePath(TClock::now()));
        if (!file.open(QIODevice::ReadOnly)) return {};
        QStringList lines = TWin1252::decode(file.readAll()).split("\r\n");
        lines.removeLast();
        return lines;
    }

    // Captures errors and messages in place of showing dialogs, so tests can count how often each
    // is reported.
    TRecordingDialogs& fDialogs = TRecordingDialogs::instance();
};

// Default state: client mode, only the client half shown, and the factory key both in the box and
// written back to the settings store.
TEST_F(CozyBabyFrameTest, StartsInClientModeWithTheKeyFromTheSettings) {
    EXPECT_TRUE(control<QRadioButton>("rbClient")->isChecked());
    EXPECT_TRUE(control<QWidget>("pClient")->isVisible());
    for (const char* hidden : {"pServer", "ButtonOpen", "ButtonClose", "cbEnabled", "pBody", "MemoActions",
                               "MemoMessage", "Button1"})
        EXPECT_FALSE(control<QWidget>(hidden)->isVisible()) << hidden;
    EXPECT_TRUE(control<QWidget>("ButtonOpen")->isEnabled());
    EXPECT_FALSE(control<QWidget>("ButtonClose")->isEnabled());
    EXPECT_EQ(edit("ePort")->text(), "4567");
    EXPECT_EQ(edit("eIP")->text(), "127.0.0.1");
    EXPECT_EQ(edit("Sec")->text(), "5");
    EXPECT_EQ(edit("edtLine")->text(), "1");
    // The indicator reads (0/32) although the box holds 32 characters: at start it has not been
    // refreshed.
    EXPECT_EQ(control<QLabel>("Label8")->text(), "(0/32)");
    EXPECT_EQ(control<QLabel>("pStatus")->text(), "");
    EXPECT_FALSE(control<QTimer>("TimerSec")->isActive());
    EXPECT_EQ(control<QGroupBox>("rbActions")->title(), "Actions");
    // The label keeps its trailing space; the canned action names in EachCannedAction... also end
    // in spaces or "RX", and these texts are compared exactly.
    EXPECT_EQ(control<QRadioButton>("rbActionsItem6")->text(), "Connessione Holbrek ");
    EXPECT_EQ(control<QRadioButton>("rbActionsItem10")->text(), "Alarm ECG");

    EXPECT_EQ(edit("Key")->text(), kFactoryKey);
    // Same INI store that CozyBabySiteKeyTest writes into before the panel starts.
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Tessaly", "Tessaly");
    EXPECT_EQ(settings.value("CozyBaby/Key").toString(), kFactoryKey);
}

// Saves a key before the panel is built, to show the panel reads the stored key at start.
class CozyBabySiteKeyTest : public CozyBabyFrameTest {
    void presetSettings() override {
        QSettings(QSettings::IniFormat, QSettings::UserScope, "Tessaly", "Tessaly")
            .setValue("CozyBaby/Key", "site-key-of-sixteen");
    }
};

// The stored key is taken as it is, even though its length does not match the default 32.
TEST_F(CozyBabySiteKeyTest, TheKeyBoxStartsFromTheSetting) {
    EXPECT_EQ(edit("Key")->text(), "site-key-of-sixteen");
}

// Server mode shows pServer and the listener buttons; client mode hides those again, while the
// Actions box stays in both.
TEST_F(CozyBabyFrameTest, TheModesShowTheirOwnHalf) {
    click("rbServer");
    EXPECT_TRUE(control<QWidget>("pServer")->isVisible());
    EXPECT_EQ(control<QWidget>("pServer")->width(), 725);
    EXPECT_FALSE(control<QWidget>("pClient")->isVisible());
    for (const char* shown : {"ButtonOpen", "ButtonClose", "cbEnabled", "rbActions"})
        EXPECT_TRUE(control<QWidget>(shown)->isVisible()) << shown;
    click("rbClient");
    EXPECT_FALSE(control<QWidget>("pServer")->isVisible());
    EXPECT_TRUE(control<QWidget>("pClient")->isVisible());
    for (const char* hidden : {"ButtonOpen", "ButtonClose", "cbEnabled"})
        EXPECT_FALSE(control<QWidget>(hidden)->isVisible()) << hidden;
    EXPECT_TRUE(control<QWidget>("rbActions")->isVisible());
}

// The label is "(characters/needed)", where needed is 16, 24 or 32 for kl128, kl192, kl256; the
// box turns lime only when the two match, and the empty length item counts as 32.
TEST_F(CozyBabyFrameTest, TheKeyIndicatorCountsCharactersAgainstTheKeyLength) {
    const QColor lime(0x00, 0xFF, 0x00), red(0xFF, 0x00, 0x00);
    struct {
        const char* keyLength;
        QString key;
        const char* label;
        QColor colour;
    } cases[] = {
        {"kl256", kFactoryKey, "(32/32)", lime},      {"kl256", kFactoryKey.left(31), "(31/32)", red},
        {"kl128", QString(16, 'k'), "(16/16)", lime}, {"kl192", QString(16, 'k'), "(16/24)", red},
        {"kl192", QString(24, 'k'), "(24/24)", lime}, {"", kFactoryKey, "(32/32)", lime},
    };
    for (const auto& c : cases) {
        choose("ComboBoxLength", c.keyLength);
        // Clearing first makes the next setText a real change: cases three and four share the same
        // 16-character key, and setting unchanged text would emit no change signal to refresh the
        // indicator.
        edit("Key")->setText(QString());
        edit("Key")->setText(c.key);
        EXPECT_EQ(control<QLabel>("Label8")->text(), c.label);
        EXPECT_EQ(edit("Key")->palette().color(QPalette::Base), c.colour) << c.label;
    }
    // A new key length alone leaves the indicator; opening the port refreshes it.
    choose("ComboBoxLength", "kl128");
    EXPECT_EQ(control<QLabel>("Label8")->text(), "(32/32)");
    openListener();
    // 32 factory-key characters against the 16 that kl128 needs, so the box also turns red.
    EXPECT_EQ(control<QLabel>("Label8")->text(), "(32/16)");
    EXPECT_EQ(edit("Key")->palette().color(QPalette::Base), red);
}

// Packets encrypted by openssl reach the listener, are decoded into the traffic
// pane and the daily log, and go round again from the log's "hex:" line.
class CozyBabyRoundTripTest : public CozyBabyFrameTest,
                              public ::testing::WithParamInterface<TCozyBabyFixture> {};

// One openssl packet from a fake gateway is decoded into one pane entry and three log lines (Open,
// the decoded line, the hex trace). The log is then replayed in client mode through Button2; ePort
// still names the panel's own listener, so the replayed hex line decodes to the same text again.
TEST_P(CozyBabyRoundTripTest, DecodesLogsAndReplaysFromTheLog) {
    const TCozyBabyFixture& fixture = GetParam();
    const quint16 port = openListener();
    apply(fixture.settings());
    EXPECT_EQ(control<QLabel>("pStatus")->text(), "Open");

    TFakeClient gateway;
    ASSERT_TRUE(gateway.connectTo(port));
    gateway.send(fixture.bytes());
    ASSERT_TRUE(traffic.waitForCount(1));
    EXPECT_EQ(traffic.texts(), QStringList{fixture.expectedLine()});
    EXPECT_FALSE(traffic.entries().at(0).rx);
    // hexTrace starts with "-A0-A2-"; the log stamps the raw trace after "hex:".
    const QString hexLine = "10:00:55:hex:" + hexTrace(fixture.bytes());
    EXPECT_EQ(logLines(), (QStringList{"10:00:55:Open", "10:00:55:" + fixture.expectedLine(), hexLine}));

    click("rbClient");
    edit("edtTrace")->setText(TCozyBabyLog::filePath(TClock::now()));
    click("Button2");
    ASSERT_TRUE(traffic.waitForCount(3));
    const QStringList shown = traffic.texts();
    // "10:00:55:hex:" holds no '-', so mid(indexOf('-') + 1) drops everything up to the first dash
    // and leaves "A0-A2-...".
    EXPECT_EQ(shown.at(1), "LINE: 3 on 2 - " + hexLine.mid(hexLine.indexOf('-') + 1));
    EXPECT_EQ(shown.at(2), fixture.expectedLine());
    EXPECT_TRUE(fDialogs.errors().isEmpty()) << fDialogs.errors().join('\n').toStdString();
    // The key must never reach the log, neither from the listener nor from the replay.
    EXPECT_FALSE(logLines().join('\n').contains(fixture.settings().key));
}

// One instance per openssl fixture, named by its name field so failures show the mode and key
// length.
INSTANTIATE_TEST_SUITE_P(OpenSsl, CozyBabyRoundTripTest, ::testing::ValuesIn(cozyBabyFixtures()),
                         [](const ::testing::TestParamInfo<TCozyBabyFixture>& info) {
                             return info.param.name;
                         });

// One bad sender: settings are applied after the clients connect, bytes is what the culprit sends,
// and error is the expected start of the report.
struct TBadInput {
    const char* name;
    std::function<void(CozyBabyFrameTest&)> settings;
    QByteArray bytes;
    // Empty: nothing reported, the peer's connection stays open.
    QString error;
};

void PrintTo(const TBadInput& c, std::ostream* out) {
    *out << c.name;
}

class CozyBabyBadInputTest : public CozyBabyFrameTest, public ::testing::WithParamInterface<TBadInput> {};

// Three clients check that bad input ends at most the culprit's connection: the bystander,
// connected before it, and next, connected after it, must still decode a good packet once good
// settings are back. When an error is expected it is reported exactly once, even when two bad
// packets were sent.
TEST_P(CozyBabyBadInputTest, EndsAtMostThatConnectionAndReportsOnce) {
    const quint16 port = openListener();
    const TCozyBabyFixture& good = cozyBabyFixture("cbc256");
    TFakeClient bystander, culprit, next;
    ASSERT_TRUE(bystander.connectTo(port));
    ASSERT_TRUE(culprit.connectTo(port));
    GetParam().settings(*this);
    culprit.send(GetParam().bytes);

    if (GetParam().error.isEmpty()) {
        runEventLoop(400ms);  // two passes of the handler
        EXPECT_TRUE(culprit.isConnected());
        culprit.close();
    } else {
        EXPECT_TRUE(culprit.waitForDisconnect());
        // The report may come after the disconnect, so it is polled rather than read at once.
        ASSERT_TRUE(waitUntil([this] { return !fDialogs.errors().isEmpty(); }));
        EXPECT_TRUE(fDialogs.errors().at(0).startsWith("Cozy Baby: " + GetParam().error +
                                                       " (connection from 127.0.0.1:"))
            << fDialogs.errors().at(0).toStdString();
    }
    // Nothing from the culprit is decoded, not even the good packet behind the garbage: a pass
    // that does not start with A0 A2 yields nothing.
    EXPECT_EQ(traffic.entries().size(), 0);

    apply(good.settings());
    bystander.send(good.bytes());
    ASSERT_TRUE(next.connectTo(port));
    next.send(good.bytes());
    ASSERT_TRUE(traffic.waitForCount(2));
    EXPECT_EQ(traffic.texts(), (QStringList{good.expectedLine(), good.expectedLine()}));
    EXPECT_EQ(fDialogs.errors().size(), GetParam().error.isEmpty() ? 0 : 1);
}

// Two copies in one send give the key and padding cases a second packet, which must not add a
// second report once the first one has ended the connection.
const QByteArray kGood = cozyBabyFixture("cbc256").bytes();

INSTANTIATE_TEST_SUITE_P(
    Cases, CozyBabyBadInputTest,
    ::testing::Values(
        // Two bad packets: the first ends the connection, so one report.
        TBadInput{"wrongKeyLength",
                  [](CozyBabyFrameTest& t) {
                      // A 31-character key against kl256, which needs 32.
                      t.apply({kFactoryKey.left(31), "kl256", "atCBC", "NoPadding"});
                  },
                  kGood + kGood, "Keylength incorrect, must be 32"},
        TBadInput{"badPad",
                  [](CozyBabyFrameTest& t) {
                      // The cbc256 fixture was sent without padding, so the PKCS7 check reads its
                      // last plaintext byte, the filler 'U', as 85 pad bytes.
                      t.apply({kFactoryKey, "kl256", "atCBC", "PKCS7"});
                  },
                  kGood + kGood, "PKCS7 padding incorrect: 85 pad bytes"},
        TBadInput{"garbage", [](CozyBabyFrameTest&) {}, QByteArray("GET / HTTP/1.1\r\n\r\n") + kGood, {}},
        TBadInput{"truncated", [](CozyBabyFrameTest&) {}, kGood.left(100), {}}),
    [](const ::testing::TestParamInfo<TBadInput>& info) { return std::string(info.param.name); });

// All eleven canned actions go to the panel's own listener: each adds two pane entries, the sent
// "LINE:" text and its decoded line, so action n ends with 2(n+1) entries.
TEST_F(CozyBabyFrameTest, EachCannedActionDecodesToItsEventOnTheOwnListener) {
    struct {
        const char* label;
        const char* child;
        const char* alarm;
        const char* band;
    } expected[] = {
        {"gateway", "", "Echo packet=1", "0"},
        {"coordinator", "", "Echo packet=2", "0"},
        {"echo tobrin", "Tobrin", "Echo packet=3", "10234"},
        {"echo quessel 10", "Quessel", "Echo packet=4", "10235"},
        {"alarm tobrin", "Tobrin", "Baby orientamento=3", "10234"},
        {"alarm quessel", "Quessel", "Baby orientamento=5", "10235"},
        {"conn holbrek", "Holbrek", "Connessione=1", "10236"},
        {"conn.velmorax ", "Velmorax", "Connessione=1", "10237"},
        {"disc holbrek", "Holbrek", "Connessione=0", "10236"},
        {"disc.velmorax RX", "Velmorax", "Connessione=0", "10237"},
        {"ecg alarm RX", "Quessel", "Allarme Ecg=1", "10235"},
    };
    openListener();
    // Server mode keeps the Actions list; with ePort on the listener the panel talks to itself.
    for (int item = 0; item < 11; ++item) {
        chooseAction(item);
        ASSERT_TRUE(traffic.waitForCount(2 * (item + 1))) << item;
        const QStringList shown = traffic.texts();
        const QString sent = shown.at(2 * item);
        EXPECT_TRUE(sent.startsWith(QStringLiteral("LINE: 0 on -1 - %1:").arg(expected[item].label))) << item;
        EXPECT_EQ(control<QGroupBox>("rbActions")->title(), QStringLiteral("Sent ") + expected[item].label);
        // Searching "-A0-A2-" and skipping its dash starts the hex at "A0"; with the dashes
        // removed, fromHex gives the 151 raw bytes.
        const QByteArray bytes =
            QByteArray::fromHex(sent.mid(sent.indexOf("-A0-A2-") + 1).remove('-').toLatin1());
        EXPECT_EQ(bytes.size(), 151) << item;
        EXPECT_TRUE(bytes.startsWith(QByteArray::fromHex("A0A20002"))) << item;
        // Ten ';'-separated fields; only child, alarm, end bytes and band differ or matter between
        // actions.
        const QStringList fields = shown.at(2 * item + 1).split(';');
        ASSERT_EQ(fields.size(), 10) << item;
        EXPECT_EQ(fields[0], QStringLiteral("Bambino:") + expected[item].child);
        EXPECT_EQ(fields[1], QStringLiteral("Alarm:") + expected[item].alarm);
        EXPECT_EQ(fields[6], "End:B0-B3-");
        EXPECT_EQ(fields[8], QStringLiteral("Band:") + expected[item].band);
    }
}

// In client mode an action opens a connection and sends exactly the hex shown on the first
// MemoActions line. Clicking edtSec starts TimerSec at Sec × 1000 ms, 5 × 1000 = 5000; calling the
// tick handler directly repeats the send without waiting.
TEST_F(CozyBabyFrameTest, AnActionSendsItsLineByteForByteAndAutoSecondsRepeatsIt) {
    TFakeServer middleware;
    edit("ePort")->setText(QString::number(middleware.listen()));
    chooseAction(0);
    ASSERT_TRUE(middleware.waitForConnections(1));
    ASSERT_TRUE(middleware.waitForBytes(151, 0));
    const QString line = control<QPlainTextEdit>("MemoActions")->toPlainText().split('\n').at(0);
    // The first '-' on the line comes just before the hex, so everything after it, with dashes
    // removed, is the wire content.
    const QByteArray expected = QByteArray::fromHex(line.mid(line.indexOf('-') + 1).remove('-').toLatin1());
    EXPECT_EQ(middleware.received(0), expected);
    EXPECT_EQ(control<QGroupBox>("rbActions")->title(), "Sent gateway");
    EXPECT_EQ(traffic.texts(), QStringList{"LINE: 0 on -1 - " + line});

    click("edtSec");
    QTimer* timer = control<QTimer>("TimerSec");
    EXPECT_EQ(timer->interval(), 5000);
    EXPECT_TRUE(timer->isActive());
    panel->TimerSecTimer();
    ASSERT_TRUE(middleware.waitForBytes(151, 1));
    EXPECT_EQ(middleware.received(1), expected);
    EXPECT_TRUE(timer->isActive());

    // A failed tick leaves the timer off.
    middleware.stop();
    // With the middleware stopped the tick fails, so run reports false, and the timer is left off;
    // a further click on edtSec does not start it again.
    EXPECT_FALSE(TErrorReporter::run([this] { panel->TimerSecTimer(); }));
    EXPECT_FALSE(timer->isActive());
    click("edtSec");
    EXPECT_FALSE(timer->isActive());
}

// Fault settings shape the next send: a 300 ms delay runs without blocking the test's event loop,
// since the connection is seen before any byte arrives, and truncation cuts the 151 bytes to 10.
// The pane lists each fault before the send, and a reset fault ends the second connection with no
// bytes.
TEST_F(CozyBabyFrameTest, TheClientPlaysTheFaultsWithoutHoldingTheWindow) {
    TFakeServer middleware;
    edit("ePort")->setText(QString::number(middleware.listen()));
    click("bFaults");
    edit("eFaultDelay")->setText("300");
    edit("eFaultTruncate")->setText("10");
    chooseAction(0);
    ASSERT_TRUE(middleware.waitForConnections(1));
    // The window is free while the packet waits.
    EXPECT_EQ(middleware.received(0), QByteArray());
    ASSERT_TRUE(middleware.waitForBytes(10, 0));
    const QString line = control<QPlainTextEdit>("MemoActions")->toPlainText().split('\n').at(0);
    const QByteArray expected = QByteArray::fromHex(line.mid(line.indexOf('-') + 1).remove('-').toLatin1());
    EXPECT_EQ(middleware.received(0), expected.left(10));
    EXPECT_EQ(traffic.texts().mid(0, 2), (QStringList{"fault: delay 300 ms", "fault: truncate to 10 bytes"}));

    edit("eFaultDelay")->setText("");
    edit("eFaultTruncate")->setText("");
    edit("eFaultReset")->setText("1");
    chooseAction(0);
    ASSERT_TRUE(middleware.waitForConnections(2));
    EXPECT_TRUE(waitUntil([&] { return middleware.endedByReset(1); }));
    EXPECT_EQ(middleware.received(1), QByteArray());
}

TEST_F(CozyBabyFrameTest, TraceSendingStartsAtLineOneSkipsOtherLinesAndEnds) {
    const QByteArray first = cozyBabyFixture("ctr128").bytes(), second = cozyBabyFixture("cbc256").bytes(),
                     third = cozyBabyFixture("ofb192").bytes();
    const QString trace = folder.filePath("trace.log");
    QFile file(trace);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(("10:00:55:hex:" + hexTrace(first) + "\r\n10:00:56:hex:" + hexTrace(second) + "\r\n10:00:56:" +
                cozyBabyFixture("cbc256").expectedLine() + "\r\n10:00:57:hex:" + hexTrace(third) + "\r\n")
                   .toLatin1());
    file.close();

    TFakeServer middleware;
    edit("ePort")->setText(QString::number(middleware.listen()));
    edit("edtTrace")->setText(trace);
    click("edtSec");
    panel->TimerSecTimer();
    panel->TimerSecTimer();
    // Each openssl packet is 120 bytes: the 24-byte frame plus 96 encrypted bytes.
    ASSERT_TRUE(middleware.waitForBytes(120, 0));
    ASSERT_TRUE(middleware.waitForBytes(120, 1));
    EXPECT_EQ(middleware.received(0), second);
    EXPECT_EQ(middleware.received(1), third);
    EXPECT_EQ(traffic.texts(), (QStringList{"LINE: 2 on 3 - " + hexTrace(second).mid(1),
                                            "LINE: 4 on 3 - " + hexTrace(third).mid(1)}));

    panel->TimerSecTimer();
    panel->TimerSecTimer();
    EXPECT_EQ(fDialogs.messages(), (QStringList{"File are complete!", "File are complete!"}));
    EXPECT_TRUE(control<QTimer>("TimerSec")->isActive());
    runEventLoop(50ms);
    EXPECT_EQ(middleware.connectionCount(), 2);
}

// A missing trace file is named in a message and opens no connection; with no trace and no action
// chosen a tick asks for one.
TEST_F(CozyBabyFrameTest, AMissingTraceFileIsNamed) {
    TFakeServer middleware;
    edit("ePort")->setText(QString::number(middleware.listen()));
    edit("edtTrace")->setText("no-such-trace.log");
    click("Button2");
    EXPECT_EQ(fDialogs.messages(), QStringList{"Not found no-such-trace.log"});
    click("edtSec");
    panel->TimerSecTimer();  // no action chosen
    // The tick with the missing trace still set adds a second message; only its count is checked.
    EXPECT_EQ(fDialogs.messages().size(), 2);
    edit("edtTrace")->clear();
    panel->TimerSecTimer();
    EXPECT_EQ(fDialogs.messages().last(), "Click one action");
    runEventLoop(50ms);
    EXPECT_EQ(middleware.connectionCount(), 0);
}

// freeTcpPort names a port where nothing listens. Both an action and a trace send report the
// refused connection once each, leave the Actions title unchanged and add no pane entry.
TEST_F(CozyBabyFrameTest, ARefusedConnectionIsReportedAndLeavesNoLine) {
    const QString trace = folder.filePath("trace.log");
    QFile file(trace);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(("hex:" + hexTrace(cozyBabyFixture("cbc256").bytes()) + "\r\n").toLatin1());
    file.close();
    const quint16 port = freeTcpPort();
    edit("ePort")->setText(QString::number(port));
    const QString refused =
        QStringLiteral("Cozy Baby: Cannot connect to 127.0.0.1:%1: Connection refused").arg(port);

    chooseAction(3);
    EXPECT_EQ(fDialogs.errors(), QStringList{refused});
    edit("edtTrace")->setText(trace);
    click("Button2");
    EXPECT_EQ(fDialogs.errors(), (QStringList{refused, refused}));
    EXPECT_EQ(control<QGroupBox>("rbActions")->title(), "Actions");
    runEventLoop(50ms);
    EXPECT_TRUE(traffic.entries().isEmpty());
}

// The marker is logged with its stamp, shown without it, and the edit is cleared afterwards.
TEST_F(CozyBabyFrameTest, TheMarkerLineGoesToTheLogAndThePane) {
    click("rbServer");
    edit("EditMessage")->setText("shift change");
    click("ButtonInsert");
    EXPECT_EQ(logLines(), QStringList{"10:00:55:>>>> shift change <<<<"});
    ASSERT_TRUE(traffic.waitForCount(1));
    EXPECT_EQ(traffic.texts(), QStringList{">>>> shift change <<<<"});
    EXPECT_TRUE(edit("EditMessage")->text().isEmpty());
}

// Checks how cbEnabled, ButtonOpen and ButtonClose drive the listener: openListener has already
// ticked cbEnabled once, so the next click turns the listener off and disables both buttons.
TEST_F(CozyBabyFrameTest, EnableOpenAndCloseDriveTheListenerAndTheStatus) {
    auto* open = control<QPushButton>("ButtonOpen");
    auto* close = control<QPushButton>("ButtonClose");
    auto* status = control<QLabel>("pStatus");
    const quint16 port = openListener();
    EXPECT_FALSE(open->isEnabled());
    EXPECT_TRUE(close->isEnabled());
    EXPECT_EQ(status->text(), "Open");

    click("cbEnabled");
    EXPECT_FALSE(listener()->active());
    EXPECT_FALSE(open->isEnabled());
    EXPECT_FALSE(close->isEnabled());
    EXPECT_EQ(status->text(), "Enabled");
    TFakeClient late;
    EXPECT_FALSE(late.connectTo(port));

    click("cbEnabled");
    EXPECT_TRUE(open->isEnabled());
    click("ButtonOpen");
    EXPECT_TRUE(listener()->active());
    click("ButtonClose");
    EXPECT_FALSE(listener()->active());
    EXPECT_TRUE(open->isEnabled());
    EXPECT_FALSE(close->isEnabled());
    EXPECT_EQ(status->text(), "Close");

    // A port in use: the error is shown, the status already reads "Open", the buttons stay.
    QTcpServer occupant;
    ASSERT_TRUE(occupant.listen(QHostAddress::AnyIPv4, 0));
    edit("ePort")->setText(QString::number(occupant.serverPort()));
    click("ButtonOpen");
    EXPECT_EQ(fDialogs.errors().size(), 1);
    EXPECT_EQ(status->text(), "Open");
    EXPECT_TRUE(open->isEnabled());
    EXPECT_FALSE(listener()->active());
}

}  // namespace

// refreshStatus is called directly so the text can be read at once. Client mode names the target
// and, after a send, the time of the last one; server mode says whether the listener is up and how
// many clients it has.
TEST_F(CozyBabyFrameTest, TheStatusLineTellsWhatTheChosenModeDoes) {
    auto status = [this] {
        panel->refreshStatus();
        return control<QLabel>("lConnection")->text();
    };
    TFakeServer middleware;
    const quint16 port = middleware.listen();
    edit("ePort")->setText(QString::number(port));
    const QString client = QStringLiteral("Client: connects to 127.0.0.1:%1 for each packet").arg(port);
    EXPECT_EQ(status(), client) << "client mode does not say it is not listening";
    chooseAction(0);
    ASSERT_TRUE(middleware.waitForBytes(151, 0));
    EXPECT_EQ(status(), client + ", the last sent at 10:00:55");

    click("rbServer");
    EXPECT_EQ(status(), "Not listening");
    edit("ePort")->setText("0");
    click("cbEnabled");
    click("ButtonOpen");
    // The separator is a middle dot, U+00B7.
    EXPECT_EQ(status(), QStringLiteral("Listening on :%1 \u00b7 0 clients").arg(listener()->listeningPort()));
}
