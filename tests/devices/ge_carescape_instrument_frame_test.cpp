/*
 * Drives the GE Carescape panel through its widgets and a fake TCP client, and compares each
 * answer on the wire with the frames built in ge_expected. The fixture opens the panel on a free
 * port. Tests tick alarm boxes, send 16-byte requests, and check both the bytes received (each
 * answer followed by CRLF) and the traffic log of requests and answers. Closing and reopening the
 * port are checked against the buttons' enabled state and the server's connection count.
 */
#include "devices/ge_carescape_instrument_frame.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <memory>

#include "bad_peers.h"
#include "fake_client.h"
#include "ge_carescape_expected.h"
#include "panel_test.h"
#include "platform/tcp_server.h"
#include "recording_dialogs.h"
#include "traffic_recorder.h"
#include "wait_until.h"

namespace {

using namespace ge_expected;

const QByteArray kCRLF("\r\n");

// The panel as the user sees it, on a free port.
class GECarescapePanel : public TPanelTest<TGECarescapeInstrumentFrame> {
protected:
    GECarescapePanel() : TPanelTest(QStringLiteral("GE Carescape B650"), "testerPort") {}

    quint16 openPort() { return listenWith("bOpenPort"); }

    // The alarm boxes stay hidden until Enable is ticked, so Enable is clicked first, but only
    // when unticked, since a second click would untick it. The named box itself is toggled on
    // every call.
    void tick(const char* name) {
        auto* enable = control<QCheckBox>("cbEnabled");
        if (!enable->isChecked()) QTest::mouseClick(enable, Qt::LeftButton);
        QTest::mouseClick(control<QCheckBox>(name), Qt::LeftButton);
    }
};

}  // namespace

TEST_F(GECarescapePanel, ControlsStartAsTheMonitorPanelShowsThem) {
    const struct {
        const char* name;
        const char* caption;
    } boxes[] = {{"cbAritmiaSospesa", "Aritmia sospesa"},
                 {"cbBradi", "Bradi"},
                 {"cbAsistolia", "Asistolia"},
                 {"cbBraccialeNIBPAllentato", "Bracciale NIBP Allentato"},
                 {"cbDispositivoDiAllarmeRemotoScollegato", "Dispositivo Di Allarme Remoto Scollegato"},
                 {"cbAsistolie", "Asystolie (Zezozez)"},
                 {"cbNibd", "NIBD (Zezozez)"}};
    for (const auto& box : boxes) {
        auto* widget = control<QCheckBox>(box.name);
        EXPECT_EQ(widget->text(), box.caption);
        EXPECT_FALSE(widget->isChecked()) << box.name;
        EXPECT_FALSE(widget->isVisible()) << box.name << " shows before Enable";
    }
    EXPECT_EQ(control<QLabel>("lPort")->text(), "Reception Port");
    EXPECT_EQ(control<QLabel>("Label1")->text(), "Active Alarms");
    EXPECT_EQ(control<QLineEdit>("ePort")->text(), "5123");
    EXPECT_TRUE(control<QLineEdit>("ePort")->isVisible());
    EXPECT_EQ(control<QPushButton>("bOpenPort")->text(), "Open port");
    EXPECT_TRUE(control<QPushButton>("bOpenPort")->isEnabled());
    EXPECT_EQ(control<QPushButton>("bClosePort")->text(), "Close port");
    EXPECT_FALSE(control<QPushButton>("bClosePort")->isEnabled());
    EXPECT_FALSE(server()->active());
}

TEST_F(GECarescapePanel, AnswersFollowTheBoxesTickedAtTheMomentOfTheRequest) {
    TFakeClient client;
    ASSERT_TRUE(client.connectTo(openPort()));
    EXPECT_FALSE(control<QPushButton>("bOpenPort")->isEnabled());
    EXPECT_TRUE(control<QPushButton>("bClosePort")->isEnabled());

    // With no box ticked every slot is empty. The stored tail checksum fits only the all-ticked
    // frame, so the expected checksum at index 551 is recomputed.
    QByteArray none = head() + emptySlot() + emptySlot() + emptySlot() + emptySlot() + emptySlot() + tail();
    none[551] = char(checksumOf(none));
    // An alarm request (type 4) is answered with the 553-byte frame plus CRLF, hence 555 bytes.
    EXPECT_EQ(client.ask(request(4), 555), none + kCRLF);

    tick("cbBradi");
    tick("cbAsistolia");
    QByteArray two = head() + emptySlot() + slotPiece(1) + slotPiece(2) + emptySlot() + emptySlot() + tail();
    two[551] = char(checksumOf(two));
    EXPECT_EQ(client.ask(request(4), 555), two + kCRLF);

    // Type 0 gets the 321-byte parameter frame, 323 bytes with CRLF, whatever boxes are ticked.
    EXPECT_EQ(client.ask(request(0), 323), parameterAnswer() + kCRLF);

    tick("cbAsistolie");
    // Asystolie replaces the composed slots with the canned 874-byte answer. Once NIBD is also
    // ticked, the NIBD answer takes over.
    EXPECT_EQ(client.ask(request(4), 876), asystolieAnswer() + kCRLF);
    tick("cbNibd");
    EXPECT_EQ(client.ask(request(4), 555), nibdAnswer() + kCRLF);

    // Five requests and five answers give ten entries, each request followed by its answer. mid(9)
    // drops the first nine characters of each entry's text before comparing.
    ASSERT_TRUE(traffic.waitForCount(10));
    const auto entries = traffic.entries();
    EXPECT_EQ(entries[2].text.mid(9), QString::fromLatin1(request(4)));
    EXPECT_TRUE(entries[2].rx);
    EXPECT_EQ(entries[3].text.mid(9), QString::fromLatin1(two));
    EXPECT_FALSE(entries[3].rx);
    EXPECT_EQ(entries[9].text.mid(9), QString::fromLatin1(nibdAnswer()));
}

TEST_F(GECarescapePanel, ShortOrUnknownRequestsAreNotAnswered) {
    TFakeClient client;
    ASSERT_TRUE(client.connectTo(openPort()));
    // Only fifteen bytes, so there is no sixteenth to choose a record, even though the last byte
    // is 4.
    const QByteArray fifteen("0123456789ABCD\x04");
    const QByteArray unknownType = request(1);
    // 0x90 at index 3 does not matter, since only the sixteenth byte chooses the answer.
    QByteArray highByte = request(4);
    highByte[3] = char(0x90);

    client.send(fifteen);
    ASSERT_TRUE(traffic.waitForCount(2));
    client.send(unknownType);
    ASSERT_TRUE(traffic.waitForCount(4));
    // The next answer is the first thing on the wire.
    client.send(highByte);
    // Exactly 555 bytes arriving, starting with the alarm head, shows that the first two requests
    // got nothing.
    ASSERT_TRUE(client.waitForBytes(555));
    ASSERT_TRUE(traffic.waitForCount(6));
    EXPECT_EQ(client.received().size(), 555);
    EXPECT_EQ(client.received().left(4), QByteArray::fromHex("7E260232"));

    // Each ignored request is logged and followed by the note, which is marked as received. The
    // 0x90 byte is logged as the replacement character.
    const QStringList texts = traffic.texts();
    EXPECT_EQ(texts.mid(0, 4), (QStringList{QString::fromLatin1(fifteen), "Messaggio non riconosciuto",
                                            QString::fromLatin1(unknownType), "Messaggio non riconosciuto"}));
    EXPECT_TRUE(traffic.entries()[1].rx);
    EXPECT_EQ(texts[4],
              QStringLiteral("012") + QChar(QChar::ReplacementCharacter) + "456789ABCDE" + QChar(4));
}

TEST_F(GECarescapePanel, ClosePortEndsEveryConnectionAndOpenUsesTheBoxAgain) {
    const quint16 port = openPort();
    TFakeClient first, second;
    ASSERT_TRUE(first.connectTo(port));
    ASSERT_TRUE(second.connectTo(port));
    // Waits for both connections to reach the server before closing, so the close has two to end.
    ASSERT_TRUE(waitUntil([&] { return server()->connectionCount() == 2; }));

    click("bClosePort");
    EXPECT_FALSE(server()->active());
    EXPECT_TRUE(first.waitForDisconnect());
    EXPECT_TRUE(second.waitForDisconnect());
    EXPECT_TRUE(control<QPushButton>("bOpenPort")->isEnabled());
    EXPECT_FALSE(control<QPushButton>("bClosePort")->isEnabled());

    TFakeClient again;
    // Clicking Open again listens on the port text still in the box.
    ASSERT_TRUE(again.connectTo(openPort()));
    EXPECT_EQ(again.ask(request(0), 323), parameterAnswer() + kCRLF);
}
