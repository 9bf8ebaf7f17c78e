/*
 * Runs the program headless with a script of control actions that loads the Capsule panel, sets
 * its port and department, listens, starts the alarm and quits, while a fake middleware client
 * connects. It checks that the client received an MLLP frame carrying the typed department and the
 * chosen alarm type, that the process exits with code 0 while the alarm is still sending, and that
 * both the traffic lines and the dumped field reach standard output.
 */
#include <gtest/gtest.h>

#include "fake_client.h"
#include "tessaly_process.h"
#include "wait_until.h"

TEST(CapsuleHeadless, ControlNamesDriveTheAlarmAndQuitEndsWhileSending) {
    const quint16 port = freeTcpPort();
    TTessalyProcess program;
    // The first wait is the window in which the test connects; "Start Alarm" is enabled only then.
    ASSERT_TRUE(program.start({"--headless", "--traffic",
                               "--do",       "load QualcommLife Capsule Smartlinx",
                               "--do",       "tick cbEnabled",
                               "--do",       QStringLiteral("set ePort %1").arg(port),
                               "--do",       "set QualcommLifeCapsuleSmartlinx.eDepartment WARD7",
                               "--do",       "choose cbAlarmType ST",
                               "--do",       "click bConnect",
                               "--do",       "wait 2500",
                               "--do",       "click bStartAlarm",
                               "--do",       "wait 2500",
                               "--do",       "dump eDepartment",
                               "--do",       "quit"}));

    TFakeClient client;
    // The wait ends early if the program has died, so a failed start reports its stderr instead of
    // timing out.
    ASSERT_TRUE(waitUntil([&] { return !program.isRunning() || client.connectTo(port); }, 10s) &&
                client.isConnected())
        << "no listener on " << port << "\nstderr: " << program.err().toStdString();

    // FS CR then CR LF closes a frame, so at least one whole alarm has arrived before the exit is
    // checked.
    EXPECT_TRUE(waitUntil([&] { return client.received().contains("\x1c\r\r\n"); }, 10s));

    // The script ends with quit, so the process exits on its own while the alarm is still running.
    ASSERT_TRUE(program.finish());
    EXPECT_EQ(program.exitCode(), 0) << program.err().toStdString();
    EXPECT_TRUE(client.received().startsWith("\x0bMSH|^~\\&|DATACAPTOR|")) << client.received().constData();
    EXPECT_TRUE(client.received().contains("PV1||I|^WARD7^1\r\nOBR")) << client.received().constData();
    // ST, chosen in cbAlarmType, shows as the OBX value type.
    EXPECT_TRUE(client.received().contains("OBX||ST|1371^^UMD||1|")) << client.received().constData();
    EXPECT_TRUE(program.out().contains(QStringLiteral("TX: "))) << program.out().toStdString();
    EXPECT_TRUE(program.out().contains(QStringLiteral("eDepartment: WARD7\n")))
        << program.out().toStdString();
}
