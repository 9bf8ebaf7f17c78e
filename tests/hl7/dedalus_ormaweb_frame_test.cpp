/*
 * Drives the Dedalus Ormaweb panel through its controls and a fake TCP client. Start listens,
 * messages go in, and each read must get exactly one acknowledgement. The tests then check the
 * fields on show, the traffic recorder and the trace log file. The fixture's start clicks bStart
 * and returns the port to connect to. Its ask first insists that nothing is still waiting from an
 * earlier read, then reads exactly an acknowledgement's length. The tests cover the first layout,
 * one message end to end, the bound on listed parameters, answers after Stop, and faults that bend
 * the acknowledgement.
 */
#include "hl7/dedalus_ormaweb_frame.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "bad_peers.h"
#include "fake_client.h"
#include "panel_test.h"
#include "platform/clock.h"
#include "platform/tcp_server.h"
#include "temp_folder.h"
#include "traffic_recorder.h"
#include "wait_until.h"

namespace {

// The reply as built. Its final CR LF goes on the wire but not into the recorded text, hence
// chopped(2) below.
const QByteArray kAck(
    "\x0bMSH|^~\\&|MIRTH||VANTRIX|DEDALUS|20180806135524||ACK^R01^ACK|20180806135524|P|2.4\r"
    "MSA|AA|1|Message Accepted\r\x1c\r\r\n");
// One ORU message whose fields the panel reads by position, giving the values checked in the
// tests.
const QByteArray kExample(
    "\x0bMSH|^~\\&|VANTRIX||ORMAWEB||20220906140533||ORU^R01|42|P|2.4\r"
    "PID|1||P1||NAME^GIVEN||D1|F\r"
    "PV1|1|I|BED7|\r"
    "OBR|1|||X|||T1|\r"
    "OBX|1|NM|HR||72|bpm|\r"
    "\x1c\r");

class DedalusOrmawebPanel : public TPanelTest<TDedalusOrmawebFrame> {
protected:
    DedalusOrmawebPanel() : TPanelTest(QStringLiteral("Dedalus Ormaweb")) {}

    quint16 start() { return listenWith("bStart"); }

    QString shown(const char* field) { return control<QLineEdit>(field)->text(); }

    // Nothing may be left over from the last message: one read, one acknowledgement.
    QByteArray ask(TFakeClient& client, const QByteArray& message) {
        // A leftover byte here means an earlier read was answered twice.
        EXPECT_EQ(client.received(), QByteArray()) << "an acknowledgement too many";
        // Reads only as many bytes as kAck has, so a longer or doubled answer stays behind for the
        // next check.
        return client.ask(message, kAck.size());
    }
};

}  // namespace

TEST_F(DedalusOrmawebPanel, TheHeaderNamesTheInstrumentBesideThePortPanelAndTheDisplayStartsEmpty) {
    EXPECT_EQ(panel->width(), 1316);
    auto* name = control<QLabel>("lInstrumentName");
    EXPECT_TRUE(name->isVisible());
    EXPECT_EQ(name->text(), "Dedalus Ormaweb");
    // The port panel must sit wholly inside the header without overlapping the instrument name.
    EXPECT_FALSE(control<QFrame>("pPort")->geometry().intersects(name->geometry()));
    EXPECT_TRUE(control<QFrame>("pHeader")->rect().contains(control<QFrame>("pPort")->geometry()));
    EXPECT_TRUE(control<QFrame>("pBody")->isVisible());
    EXPECT_EQ(control<QLabel>("Label2")->text(), "Port");
    EXPECT_EQ(control<QLineEdit>("ePort")->text(), "5123");
    EXPECT_EQ(control<QPushButton>("bStart")->text(), "Start");
    EXPECT_TRUE(control<QPushButton>("bStart")->isEnabled());
    // The trailing blank is part of the button's text as built.
    EXPECT_EQ(control<QPushButton>("bStop")->text(), "Stop ");
    EXPECT_FALSE(control<QPushButton>("bStop")->isEnabled());
    EXPECT_EQ(control<QGroupBox>("gbPatientInfo")->title(), "Patient Info");
    EXPECT_EQ(control<QGroupBox>("gbDeviceInfo")->title(), "Device Info");
    EXPECT_EQ(control<QGroupBox>("gbParameters")->title(), "Parameters");
    // Every patient and device box starts empty and cannot be typed into.
    for (const char* name : {"ePID", "eFirstName", "eLastName", "eSex", "eDOB", "eBedID", "eTime"}) {
        EXPECT_TRUE(shown(name).isEmpty()) << name;
        EXPECT_TRUE(control<QLineEdit>(name)->isReadOnly()) << name;
    }
    EXPECT_TRUE(control<QPlainTextEdit>("mParameters")->isReadOnly());
}

TEST_F(DedalusOrmawebPanel, AMessageIsShownAcknowledgedAndLoggedBothWays) {
    TFakeClient client;
    ASSERT_TRUE(client.connectTo(start()));
    EXPECT_FALSE(control<QPushButton>("bStart")->isEnabled());
    EXPECT_TRUE(control<QPushButton>("bStop")->isEnabled());

    EXPECT_EQ(ask(client, kExample), kAck);
    ASSERT_TRUE(waitUntil([&] { return shown("ePID") == "P1"; }));
    // The names come from PID-4, which is empty in kExample, and the sex from PID-7, which holds
    // D1. NAME^GIVEN in PID-5 is never shown.
    EXPECT_EQ(shown("eFirstName"), "");
    EXPECT_EQ(shown("eLastName"), "");
    EXPECT_EQ(shown("eDOB"), "");
    EXPECT_EQ(shown("eSex"), "D1");
    EXPECT_EQ(shown("eBedID"), "BED7");
    EXPECT_EQ(shown("eTime"), "T1");
    // The trailer segment after FS reads as a parameter whose three parts are empty, giving the
    // two blanks on the last line.
    EXPECT_EQ(control<QPlainTextEdit>("mParameters")->toPlainText(), "HR 72 bpm\n  ");

    const QString ack = QString::fromLatin1(kAck.chopped(2));
    ASSERT_TRUE(traffic.waitForCount(2));
    EXPECT_EQ(traffic.texts(), (QStringList{QString::fromLatin1(kExample), ack}));
    EXPECT_TRUE(traffic.entries()[0].rx);
    EXPECT_FALSE(traffic.entries()[1].rx);

    // The file is named by instrument and by date and hour. Each line shows control characters by
    // bracketed names such as [VT], [CR] and [FS], and ends with CR LF.
    QFile log(folder.filePath(QStringLiteral("log/Dedalus Ormaweb_trace_2022090614.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(),
              "14:05:33 : RX: 14:05:33 [VT]MSH|^~\\&|VANTRIX||ORMAWEB||20220906140533||ORU^R01|42|P|2.4[CR]"
              "PID|1||P1||NAME^GIVEN||D1|F[CR]PV1|1|I|BED7|[CR]OBR|1|||X|||T1|[CR]OBX|1|NM|HR||72|bpm|[CR]["
              "FS][CR]\r\n"
              "14:05:33 : TX: 14:05:33 [VT]MSH|^~\\&|MIRTH||VANTRIX|DEDALUS|20180806135524||ACK^R01^ACK|"
              "20180806135524|P|2.4[CR]MSA|AA|1|Message Accepted[CR][FS][CR]\r\n");
}

TEST_F(DedalusOrmawebPanel, AMessageOfManySegmentsListsItsFirstParametersAndTheirCount) {
    TFakeClient client;
    ASSERT_TRUE(client.connectTo(start()));
    const qsizetype shownLines = TDedalusOrmawebProtocol::kShownParameters;
    // Keeps kExample's MSH, PID, PV1 and OBR segments and appends kShownParameters plus 20 OBX
    // segments and a trailer.
    QByteArray message = kExample.left(kExample.indexOf("OBX"));
    for (qsizetype i = 0; i < shownLines + 20; ++i)
        message += "OBX|1|NM|P" + QByteArray::number(i) + "||1|u|\r";
    message += "\x1c\r";
    EXPECT_EQ(ask(client, message), kAck);
    ASSERT_TRUE(waitUntil([&] { return !control<QPlainTextEdit>("mParameters")->toPlainText().isEmpty(); }));
    const QStringList lines = control<QPlainTextEdit>("mParameters")->toPlainText().split('\n');
    // The listed parameters plus one summary line.
    ASSERT_EQ(lines.size(), shownLines + 1);
    EXPECT_EQ(lines.first(), "P0 1 u");
    EXPECT_EQ(lines.at(shownLines - 1), QStringLiteral("P%1 1 u").arg(shownLines - 1));
    // The trailer's segment counts as it always has.
    EXPECT_EQ(lines.last(), QStringLiteral("\u2026 (%1 parameters in all)").arg(shownLines + 21));
}

TEST_F(DedalusOrmawebPanel, EveryReadGetsOneAcknowledgementAlsoAfterStop) {
    const quint16 port = start();
    TFakeClient client;
    ASSERT_TRUE(client.connectTo(port));
    // Two messages in one read, and text that is not HL7, each get a single acknowledgement.
    EXPECT_EQ(ask(client, kExample + kExample), kAck);
    EXPECT_EQ(ask(client, "not HL7 at all"), kAck);

    click("bStop");
    EXPECT_FALSE(server()->active());
    EXPECT_TRUE(control<QPushButton>("bStart")->isEnabled());
    EXPECT_FALSE(control<QPushButton>("bStop")->isEnabled());
    TFakeClient late;
    // After Stop no new connection is accepted, yet the client already connected is still
    // answered, even for a lone VT.
    EXPECT_FALSE(late.connectTo(port));
    EXPECT_EQ(ask(client, QByteArray(1, '\x0b')), kAck);
    // Three reads and three acknowledgements.
    ASSERT_TRUE(traffic.waitForCount(6));
    runEventLoop(300ms);  // one more handler pass: it must not answer again
    EXPECT_EQ(client.received(), "");
    EXPECT_EQ(traffic.entries().size(), 6);

    TFakeClient again;
    // Start listens again after a stop.
    ASSERT_TRUE(again.connectTo(start()));
    EXPECT_EQ(ask(again, kExample), kAck);
}

TEST_F(DedalusOrmawebPanel, Hl7FaultsBendTheAcknowledgementAndSayHowInThePane) {
    TFakeClient client;
    ASSERT_TRUE(client.connectTo(start()));
    click("bFaults");
    // Opening bFaults shows the fault group.
    QCoreApplication::processEvents();  // lays the opened group out, so its boxes can be clicked
    control<QComboBox>("cbFaultAck")->setCurrentText(QStringLiteral("AE"));
    setTicked("cbFaultWrongId", true);

    QByteArray bent = kAck;
    // AE replaces AA and WRONG1 replaces the control id. The reply changes length, so the client
    // reads bent.size() bytes.
    bent.replace("MSA|AA|1|", "MSA|AE|WRONG1|");
    EXPECT_EQ(client.ask(kExample, bent.size()), bent);
    // The received message, three lines naming the faults, then the acknowledgement's text as
    // built.
    ASSERT_TRUE(traffic.waitForCount(5));
    EXPECT_EQ(traffic.texts().mid(1), (QStringList{"fault: wrong control id", "fault: acknowledgement AE",
                                                   QString("fault: %1 bytes on the wire").arg(bent.size()),
                                                   QString::fromLatin1(kAck.chopped(2))}));
    // The lines say what the faults did; the bytes that went out ride on the last of them.
    EXPECT_EQ(traffic.entries()[1].origin.bytes, QByteArray());
    EXPECT_FALSE(traffic.entries()[1].origin.bytes.isNull());
    EXPECT_TRUE(traffic.entries()[1].origin.fault);
    // The closing line shows the text as built, not the bent bytes, and is not marked as a fault.
    EXPECT_FALSE(traffic.entries()[4].origin.fault);
    EXPECT_EQ(traffic.entries()[3].origin.bytes, bent);

    // Back to as built: the next acknowledgement is the device's own again.
    control<QComboBox>("cbFaultAck")->setCurrentText(QStringLiteral("as built"));
    setTicked("cbFaultWrongId", false);
    EXPECT_EQ(client.ask(kExample, kAck.size()), kAck);
}
