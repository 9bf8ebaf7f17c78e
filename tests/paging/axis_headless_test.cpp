/*
 * Runs the program headless and scripts it with --do steps, to check that the Axis panel lists
 * what a TCP client sends and dumps the memo on request. Only the first line of an entry carries
 * the time, and nothing is sent back to the client.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "fake_client.h"
#include "tessaly_process.h"
#include "wait_until.h"

TEST(AxisHeadless, ListsWhatAClientSendsAndDumpsIt) {
    const quint16 port = freeTcpPort();
    TTessalyProcess program;
    // The wait is the window in which the test connects and sends; it starts once the panel listens.
    ASSERT_TRUE(program.start({"--headless", "--do", "load Axis", "--do",
                               QStringLiteral("set Axis.ePort %1").arg(port), "--do", "tick Axis.cbEnabled",
                               "--do", "wait 3000", "--do", "dump Axis.MemoMsg", "--do", "quit"}));

    TFakeClient client;
    // The wait also ends if the program exits, so a failed start reports its stderr instead of
    // using up the ten seconds; connectTo is retried until the panel listens.
    ASSERT_TRUE(waitUntil([&] { return !program.isRunning() || client.connectTo(port); }, 10s) &&
                client.isConnected())
        << "no listener on " << port << "\nstderr: " << program.err().toStdString();
    client.send("hello axis\r\nsecond line");

    ASSERT_TRUE(program.finish());
    EXPECT_EQ(program.exitCode(), 0) << program.err().toStdString();
    // The dump writes each memo line after the control name. The second line has no stamp because
    // the CR LF inside one received chunk became a line break within a single entry.
    const QRegularExpression entry(
        QStringLiteral("Axis\\.MemoMsg: \\d\\d:\\d\\d:\\d\\d : hello axis\nAxis\\.MemoMsg: second line\n"));
    EXPECT_TRUE(entry.match(program.out()).hasMatch()) << program.out().toStdString();
    EXPECT_TRUE(client.received().isEmpty());
}
