/*
 * Drives a TAxisInstrumentFrame panel through the TPanelTest fixture with fake TCP clients. A
 * click on Enable makes the panel listen on the port typed in ePort, and what clients send is
 * appended to the MemoMsg event list as time-stamped entries. The tests check that nothing goes
 * back to the client or into the traffic record. They check that a flood is throttled through the
 * TUiBacklog bounds without losing bytes, and that a later click moves the listener to the new
 * port. They also check that idle connections neither burn CPU nor hold up destroying the panel.
 */
#include "paging/axis_instrument_frame.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QTest>
#include <memory>
#include <vector>

#include "core/event_list.h"
#include "core/ui_backlog.h"
#include "cpu_time.h"
#include "fake_client.h"
#include "panel_test.h"
#include "platform/clock.h"
#include "platform/tcp_server.h"
#include "recording_dialogs.h"
#include "traffic_recorder.h"
#include "wait_until.h"

namespace {

class AxisFrameTest : public TPanelTest<TAxisInstrumentFrame> {
protected:
    AxisFrameTest() : TPanelTest(QStringLiteral("Axis")) {}

    QString memo() const { return control<TEventList>("MemoMsg")->text(); }
    // A click on Enable, with the port text given first.
    quint16 clickEnable(const QString& port = QStringLiteral("0")) {
        // Port 0 lets the system pick a free port. The port actually bound is read back from the
        // server, so clients can connect to it.
        edit("ePort")->setText(port);
        click("cbEnabled");
        return server()->listeningPort();
    }
};

TEST_F(AxisFrameTest, WhatArrivesIsListedTimeStampedAndNeverAnswered) {
    TTrafficRecorder traffic;
    TFakeClient client;
    ASSERT_TRUE(client.connectTo(clickEnable()));
    struct Case {
        QByteArray sent;
        QString memo;
    };
    // Each expected memo holds every entry so far, joined by line breaks. The CR LF in the second
    // chunk becomes a line break inside one entry, and the byte in the third, which the decoder
    // cannot map, shows as U+FFFD. Every stamp is 14:05:33, so the panel must be reading a fixed
    // time.
    const std::vector<Case> cases = {
        {"ABC", "14:05:33 : ABC"},
        {"line one\r\nline two", "14:05:33 : ABC\n14:05:33 : line one\nline two"},
        {"caf\xE9", "14:05:33 : ABC\n14:05:33 : line one\nline two\n14:05:33 : caf\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent.constData());
        client.send(c.sent);
        EXPECT_TRUE(waitUntil([&] { return memo() == c.memo; })) << memo().toStdString();
    }
    // Gives a reply time to arrive before the test checks that none did.
    runEventLoop(100ms);
    EXPECT_TRUE(client.received().isEmpty());
    EXPECT_TRUE(client.isConnected());
    EXPECT_TRUE(traffic.entries().isEmpty()) << "the Axis panel has its own box and no traffic";
}

TEST_F(AxisFrameTest, AFloodingPeerIsSlowedRatherThanDroppedAndEveryByteIsListed) {
    // A tiny bound, so the reading thread waits on the UI thread again and again.
    constexpr qint64 kBound = 2;
    // A bound of 2 events makes the reading thread wait for the UI thread after almost every
    // chunk. The default is restored before the final comparison.
    TUiBacklog::setBounds(kBound, TUiBacklog::kDefaultMaxBytes);
    TFakeClient client;
    ASSERT_TRUE(client.connectTo(clickEnable()));
    QByteArray sent;
    // 20000 numbers, each ended by ';', give 10·2 + 90·3 + 900·4 + 9000·5 + 10000·6 = 108890 bytes
    // in a visible order, so a lost, doubled or swapped piece shows in the comparison.
    for (int i = 0; i < 20000; ++i) sent += QByteArray::number(i) + ';';
    client.send(sent);

    qint64 most = 0;
    // Strips every stamp and line break, so the memo can be compared byte for byte with what was
    // sent. It also records the highest backlog count seen at each poll.
    const auto listed = [&] {
        most = qMax(most, TUiBacklog::events());
        return memo().remove(QStringLiteral("14:05:33 : ")).remove('\n');
    };
    EXPECT_TRUE(waitUntil([&] { return listed().size() >= sent.size(); }, 30s))
        << listed().size() << " of " << sent.size();
    TUiBacklog::setBounds(TUiBacklog::kDefaultMaxEvents, TUiBacklog::kDefaultMaxBytes);
    EXPECT_EQ(listed(), QString::fromLatin1(sent)) << "nothing lost, doubled or reordered";
    // With a bound of 2, the highest count seen may be 3.
    EXPECT_LE(most, kBound + 1) << "one line may pass the wait before the count reaches the bound";
}

TEST_F(AxisFrameTest, EveryClickOnEnableListensAnewOnThePortThenInTheBox) {
    const quint16 first = clickEnable();
    ASSERT_NE(first, 0);
    TFakeClient before;
    ASSERT_TRUE(before.connectTo(first));

    const quint16 next = freeTcpPort();
    // This second click clears the box, yet the listener still moves to the new port and pBody is
    // hidden.
    EXPECT_EQ(clickEnable(QString::number(next)), next) << "unticking restarts the listener too";
    EXPECT_FALSE(control<QWidget>("pBody")->isVisible());
    TFakeClient refused;
    // The old port no longer accepts connections. The connection accepted on it earlier stays open
    // and is still read, as the "old" entry shows.
    EXPECT_FALSE(refused.connectTo(first));
    TFakeClient after;
    ASSERT_TRUE(after.connectTo(next));

    before.send("old");
    after.send("new");
    EXPECT_TRUE(waitUntil([&] { return memo().split('\n').size() == 2; })) << memo().toStdString();
    QStringList lines = memo().split('\n');
    // The lines are sorted because the two connections are read independently, so their entries
    // may arrive in either order.
    lines.sort();
    EXPECT_EQ(lines, (QStringList{"14:05:33 : new", "14:05:33 : old"}));
}

TEST_F(AxisFrameTest, IdleAndLeavingConnectionsCostNothingAndEndOnlyThemselves) {
    const quint16 port = clickEnable();
    // Four clients connect and send nothing; the panel must wait on them without polling.
    const std::vector<std::unique_ptr<TFakeClient>> idle = idleClients(port, 4);
    ASSERT_EQ(idle.size(), 4u);
    ASSERT_TRUE(waitUntil([&] { return server()->connectionCount() == 4; }));
    const auto cpuBefore = processCpuTime();
    runEventLoop(500ms);
    // Four connections polling without a pause would burn the whole half second and more.
    EXPECT_LT(processCpuTime() - cpuBefore, 250ms);

    idle[0]->send("last words");
    idle[0]->close();
    // A client that sends and then closes only lowers connectionCount. The others keep being read
    // and no error is reported.
    ASSERT_TRUE(waitUntil([&] { return server()->connectionCount() == 3; }));
    idle[1]->send("still here");
    EXPECT_TRUE(waitUntil([&] { return memo().contains("still here"); })) << memo().toStdString();
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
    panel.reset();  // must not wait for the idle ones to speak
    // Destroying the panel closes the three remaining connections; the first had already gone.
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(idle[i]->waitForDisconnect()) << i;
}

}  // namespace
