/*
 * Drives the log-replay panel through its widgets against a local middleware server. The fixture
 * fixes the clock, enables the panel, points its port at the server, and points its log and output
 * folders inside a temporary folder. logged builds a message as a log stores it, onWire the bytes
 * the server must get for it, and logWith a whole day log of such messages with answers. The tests
 * cover pacing by answers, the traffic record, stopping, the four log families, missing logs,
 * stray markers and file output.
 */
#include "hl7/exprivia_instrument_frame.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSettings>

#include "fake_server.h"
#include "hl7/exprivia_settings.h"
#include "panel_test.h"
#include "platform/clock.h"
#include "recording_dialogs.h"
#include "temp_folder.h"
#include "traffic_recorder.h"
#include "wait_until.h"

namespace {

// The acknowledgement the server sends back; each send of it is what releases the next message in
// TCP mode.
const QByteArray kAnswer("\x0bMSH|^~\\&|VANTRIX|||||ACK|1|P|2.5\rMSA|AA|1\r\x1c\r");

// A message as the log holds it: segments separated by CR LF, FS at the end.
QByteArray logged(int n) {
    const QByteArray id = QByteArray::number(n);
    return "\x0bMSH|^~\\&|EXPRIVIA|HIS|||2024031510000" + id + "||ADT^A01|" + id + "|P|2.5\r\nPID|||" + id +
           "\r\nPV1||I|WARD^" + id + "\x1c";
}

// What the middleware gets for it: one write per piece, each followed by CR LF.
QByteArray onWire(int n) {
    QByteArray wire;
    // Each CR-separated piece is followed by CR LF, so the LF that followed a CR in the log stays
    // at the start of the next piece. For example, "\vMSH…\r\nPID|||1\r\nPV1…\x1c" goes out as
    // "\vMSH…\r\n", "\nPID|||1\r\n" and "\nPV1…\x1c\r\n", three pieces in all.
    for (const QByteArray& piece : logged(n).split('\r')) wire += piece + "\r\n";
    return wire;
}

QByteArray logWith(const QList<int>& messages) {
    // A line before any marker, which must not be sent.
    QByteArray log = "2024-03-15 09:59:59 Interface started\r\n";
    for (int n : messages)
        log += "2024-03-15 10:00:0" + QByteArray::number(n) + " RX: " + logged(n) + "\r\n2024-03-15 10:00:0" +
               QByteArray::number(n) + " TX: " + kAnswer + "\r\n";
    return log;
}

class ExpriviaPanel : public TPanelTest<TExpriviaInstrumentFrame> {
protected:
    ExpriviaPanel() : TPanelTest(QStringLiteral("Exprivia")) {}

    // The clock is set before the panel is built, so today's date is 20240315 and every status
    // time reads 10:11:12.
    void beforePanel() override { setTime(QDateTime(QDate(2024, 3, 15), QTime(10, 11, 12))); }

    // Enabling comes first; the port comes from the server's listen() and both folder boxes end in
    // '/'. The output folder is created, since file output to a missing folder is an error.
    void SetUp() override {
        TPanelTest::SetUp();
        click("cbEnabled");
        control<QLineEdit>("ePort")->setText(QString::number(middleware.listen()));
        control<QLineEdit>("eDir")->setText(folder.path() + "/");
        control<QLineEdit>("eSalva")->setText(folder.filePath("out") + "/");
        QDir(folder.path()).mkpath("out");
    }

    void writeLog(const QString& name, const QByteArray& bytes) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(name);
        file.write(bytes);
    }
    // Clicks the radio button in the group whose caption matches exactly. If none matches, the
    // failure is recorded and the test goes on.
    void choose(const char* group, const char* caption) {
        for (QRadioButton* radio : control<QGroupBox>(group)->findChildren<QRadioButton*>())
            if (radio->text() == QLatin1String(caption)) return radio->click();
        ADD_FAILURE() << group << " has no " << caption;
    }
    QString status() { return control<QLabel>("pStato")->text(); }
    // Waits until at least count bytes have arrived, then takes everything received, so any extra
    // bytes show up as a mismatch.
    QByteArray take(qsizetype count) {
        EXPECT_TRUE(middleware.waitForBytes(count)) << middleware.received().size() << " of " << count;
        return middleware.takeReceived();
    }
    // Nothing more arrives for a while.
    void expectSilence() {
        runEventLoop(200ms);
        // If no connection was ever made nothing can have arrived; otherwise any bytes received
        // during the 200 ms wait fail the check.
        EXPECT_EQ(middleware.connectionCount() ? middleware.received() : QByteArray(), QByteArray());
    }
    QList<TTrafficRecorder::Entry> entries() const {
        QList<TTrafficRecorder::Entry> all = traffic.entries();
        // A fixed nine-character prefix is dropped from each entry's text, so the text can be
        // compared with the raw pieces and answer.
        for (TTrafficRecorder::Entry& entry : all) entry.text = entry.text.mid(9);
        return all;
    }

    TFakeServer middleware;
};

}  // namespace

// Enabling fills the date box with the clock's date as yyyyMMdd and leaves only the MagAccService
// family checked.
TEST_F(ExpriviaPanel, EnablingSetsTodaysDate) {
    EXPECT_EQ(control<QLineEdit>("edDate")->text(), "20240315");
    EXPECT_EQ(control<QGroupBox>("rgTipo")->title(), "Alarm Status");
    QStringList families;
    for (QRadioButton* radio : control<QGroupBox>("rgTipo")->findChildren<QRadioButton*>())
        if (radio->isChecked()) families << radio->text();
    EXPECT_EQ(families, QStringList({"MagAccService"}));
    EXPECT_EQ(status(), "");
}

// The settings are read after the first frame is built and must hold the defaults. Once changed
// and synced, a second frame must show the new values in both folder boxes.
TEST_F(ExpriviaPanel, FolderBoxesTakeTheirDefaultsFromTheSettings) {
    TExpriviaInstrumentFrame first(QStringLiteral("Exprivia"));
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Tessaly", "Tessaly");
    EXPECT_EQ(settings.value(TExpriviaSettings::kLogFolderName).toString(), "\\Exprivia\\Log\\");
    EXPECT_TRUE(settings.value(TExpriviaSettings::kOutputFolderName).toString().endsWith("Exprivia/"));
    EXPECT_EQ(first.findChild<QLineEdit*>("eDir")->text(), "\\Exprivia\\Log\\");
    settings.setValue(TExpriviaSettings::kLogFolderName, "\\his\\logs\\");
    settings.setValue(TExpriviaSettings::kOutputFolderName, "\\his\\out\\");
    settings.sync();
    TExpriviaInstrumentFrame second(QStringLiteral("Exprivia"));
    EXPECT_EQ(second.findChild<QLineEdit*>("eDir")->text(), "\\his\\logs\\");
    EXPECT_EQ(second.findChild<QLineEdit*>("eSalva")->text(), "\\his\\out\\");
}

// Each message goes out only after the answer to the previous one; until then the server must get
// nothing more. The third answer ends the replay with status FINE.
TEST_F(ExpriviaPanel, EachAnswerReleasesTheNextMessageOneWritePerPiece) {
    writeLog("MagAccService.20240315", logWith({1, 2, 3}));
    click("bSend");
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(take(onWire(n).size()), onWire(n));
        // The status holds the fixed time and the first ten characters of the last piece sent.
        // That text is the same for every n because the ward number falls past the cut.
        EXPECT_EQ(status(), "10:11:12-\nPV1||I|WA");
        expectSilence();
        middleware.send(kAnswer);
    }
    EXPECT_TRUE(waitUntil([&] { return status() == "FINE"; })) << qPrintable(status());
    expectSilence();

    const auto all = entries();
    // Twelve entries: three messages, each with three sent pieces and one received answer.
    ASSERT_EQ(all.size(), 12);
    for (int n = 0; n < 3; ++n) {
        const QList<QByteArray> pieces = logged(n + 1).split('\r');
        for (int p = 0; p < 3; ++p) {
            // Message n's entries lie at n*4 to n*4+2 for its pieces, with its answer at n*4+3.
            EXPECT_EQ(all[n * 4 + p].text.toLatin1(), pieces[p] + "\r\n");
            EXPECT_FALSE(all[n * 4 + p].rx);
        }
        EXPECT_EQ(all[n * 4 + 3].text.toLatin1(), kAnswer);
        EXPECT_TRUE(all[n * 4 + 3].rx);
    }
}

// Every entry names the panel and the server's address and port. origin.bytes keeps the raw bytes:
// the sent pieces add up to exactly what the server got, and the answer's leading 0x80 and 0xE9
// bytes come back unchanged.
TEST_F(ExpriviaPanel, TheTrafficCarriesTheBytesOnTheWireAndThePeer) {
    writeLog("MagAccService.20240315", logWith({1}));
    click("bSend");
    const QByteArray sent = take(onWire(1).size());
    const QByteArray answer = "\x80\xE9" + kAnswer;
    middleware.send(answer);
    ASSERT_TRUE(waitUntil([&] { return entries().size() == 4; }));
    QByteArray shownAsSent;
    for (const TTrafficRecorder::Entry& entry : entries()) {
        EXPECT_EQ(entry.origin.panel, "Exprivia");
        EXPECT_EQ(entry.origin.peerAddress, "127.0.0.1");
        EXPECT_EQ(entry.origin.peerPort, middleware.port());
        if (!entry.rx) shownAsSent += entry.origin.bytes;
    }
    EXPECT_EQ(shownAsSent, sent);
    EXPECT_EQ(entries().last().origin.bytes, answer);
}

// After bStop, answers are still recorded as received but release no further message. A new bSend
// replays the log from its first message.
TEST_F(ExpriviaPanel, AfterStopAnswersAreShownButReleaseNothing) {
    writeLog("MagAccService.20240315", logWith({1, 2, 3}));
    click("bSend");
    EXPECT_EQ(take(onWire(1).size()), onWire(1));
    click("bStop");
    middleware.send(kAnswer);
    middleware.send(kAnswer);
    // The two answers may be recorded as one entry or two, after the three sent pieces.
    EXPECT_TRUE(waitUntil([&] { return entries().size() == 4 || entries().size() == 5; }));
    expectSilence();
    EXPECT_TRUE(entries().last().rx);

    click("bSend");
    EXPECT_EQ(take(onWire(1).size()), onWire(1)) << "Invio starts over from the beginning of the log";
}

// Each family reads its own dated file; the BroadCast family reads the BroadCastAnagrafiche file.
// A file named plainly after BroadCast holds message 9, which must never be sent.
TEST_F(ExpriviaPanel, EachFamilyReadsItsOwnLog) {
    const std::pair<const char*, const char*> families[] = {
        {"MagAcc", "MagAcc.20240315"},
        {"MagAccService", "MagAccService.20240315"},
        {"MagSender", "MagSender.20240315"},
        {"BroadCast", "BroadCastAnagrafiche.20240315"},
    };
    for (int n = 0; n < 4; ++n) writeLog(families[n].second, logWith({n + 1}));
    writeLog("BroadCast.20240315", logWith({9}));
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(families[n].first);
        choose("rgTipo", families[n].first);
        click("bSend");
        EXPECT_EQ(take(onWire(n + 1).size()), onWire(n + 1));
    }
}

// With a date that has no log, one dialog names the missing file's absolute path and no connection
// is made.
TEST_F(ExpriviaPanel, AMissingLogIsNamedAndNothingIsSent) {
    control<QLineEdit>("edDate")->setText("20240316");
    click("bSend");
    EXPECT_EQ(TRecordingDialogs::instance().messages(),
              QStringList({"Non trovo " + QDir(folder.path()).absoluteFilePath("MagAccService.20240316")}));
    runEventLoop(200ms);
    EXPECT_EQ(middleware.connectionCount(), 0);
}

// An "RX:" inside a message's text does not start a new message. After the answer, message 2 goes
// out whole, and the second answer ends the replay with FINE.
TEST_F(ExpriviaPanel, AMarkerInsideAMessageReleasesNoFragmentOfIt) {
    const QByteArray inner = "\x0bMSH|^~\\&|EXPRIVIA|HIS\r\nOBX|1|ST|RX:inner\r\n\x1c";
    writeLog("MagAccService.20240315", "10:00:01 RX: " + inner + "\r\n10:00:01 TX: " + kAnswer +
                                           "\r\n10:00:02 RX: " + logged(2) + "\r\n");
    click("bSend");
    // Message 1 cut at each CR with CR LF appended to each piece, which doubles the LF after every
    // CR.
    const QByteArray first = "\x0bMSH|^~\\&|EXPRIVIA|HIS\r\n\nOBX|1|ST|RX:inner\r\n\n\x1c\r\n";
    EXPECT_EQ(take(first.size()), first);
    middleware.send(kAnswer);
    EXPECT_EQ(take(onWire(2).size()), onWire(2)) << "the next message whole, not the rest of the first";
    middleware.send(kAnswer);
    EXPECT_TRUE(waitUntil([&] { return status() == "FINE"; })) << qPrintable(status());
    expectSilence();
}

// A marker with no FS after it sends nothing, makes no connection and leaves the status empty.
// After the log is rewritten, bSend works normally.
TEST_F(ExpriviaPanel, AMarkerWithoutFsSendsNothingAndWaitsForInvio) {
    writeLog("MagAccService.20240315", "10:00:00 RX: \x0bMSH|^~\\&|EXPRIVIA\r\nPID|||1\r\n");
    click("bSend");
    runEventLoop(200ms);
    EXPECT_EQ(middleware.connectionCount(), 0);
    EXPECT_EQ(status(), "");
    writeLog("MagAccService.20240315", logWith({1}));
    click("bSend");
    EXPECT_EQ(take(onWire(1).size()), onWire(1));
}

// A TCP replay first sends message 1. Then FILE output writes all three messages, in their wire
// form, to the same name in the output folder and ends with FINE at once. The pending answer is
// still recorded but releases nothing and raises no error.
TEST_F(ExpriviaPanel, FileOutputWritesEveryMessageAndAnswersReleaseNothing) {
    writeLog("MagAccService.20240315", logWith({1, 2, 3}));
    click("bSend");
    EXPECT_EQ(take(onWire(1).size()), onWire(1));

    choose("rgOutput", "FILE");
    click("bSend");
    EXPECT_EQ(status(), "FINE");
    QFile file(folder.filePath("out/MagAccService.20240315"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), onWire(1) + onWire(2) + onWire(3));

    middleware.send(kAnswer);
    EXPECT_TRUE(waitUntil([&] { return !entries().isEmpty() && entries().last().rx; }));
    expectSilence();
    EXPECT_TRUE(TRecordingDialogs::instance().errors().isEmpty());
}

// A log without messages truncates an existing output file to zero bytes and still ends with FINE.
TEST_F(ExpriviaPanel, FileOutputOfALogWithoutMessagesIsEmptyAndEndsWithFine) {
    writeLog("MagAccService.20240315", "2024-03-15 09:59:59 Interface started\r\n");
    writeLog("out/MagAccService.20240315", "from an earlier run");
    choose("rgOutput", "FILE");
    click("bSend");
    EXPECT_EQ(status(), "FINE");
    EXPECT_EQ(QFileInfo(folder.filePath("out/MagAccService.20240315")).size(), 0);
}

// An output folder that does not exist gives exactly one error dialog and no connection.
TEST_F(ExpriviaPanel, FileOutputToAMissingFolderIsAnErrorAndSendsNothing) {
    writeLog("MagAccService.20240315", logWith({1}));
    control<QLineEdit>("eSalva")->setText(folder.filePath("missing") + "/");
    choose("rgOutput", "FILE");
    click("bSend");
    EXPECT_EQ(TRecordingDialogs::instance().errors().size(), 1);
    runEventLoop(100ms);
    EXPECT_EQ(middleware.connectionCount(), 0);
}
