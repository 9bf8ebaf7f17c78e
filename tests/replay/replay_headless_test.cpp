/*
 * Runs the real program without a display and drives its window through --do commands. One test
 * writes a one-exchange recording and checks that a Terumo family replays the recorded answer to a
 * fake middleware and logs the exchange. The other checks that an undecodable recording ends the
 * program with exit code 1 and an error that names the line.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "fake_client.h"
#include "replay/recording.h"
#include "temp_folder.h"
#include "tessaly_process.h"
#include "wait_until.h"

// A family without a simulator, replayed by the real program without a display.
TEST(ReplayHeadless, AFamilyWithoutSimulatorAnswersFromItsRecording) {
    // The writer's block ends before the program is started, so the recording is written by then.
    TTempWorkingFolder folder;
    const QString path = folder.filePath("terumo.jsonl");
    {
        TRecordingWriter writer(path);
        const QDateTime at(QDate(2022, 9, 6), QTime(14, 0));
        writer.add({.time = at, .connection = 1, .side = TRecordingSide::Client, .bytes = "status?\r\n"});
        writer.add(
            {.time = at.addMSecs(5), .connection = 1, .side = TRecordingSide::Server, .bytes = "ok 1\r\n"});
    }
    const quint16 port = freeTcpPort();
    TTessalyProcess program;
    // The --do commands run in order: open the replay, enable it, point it at the recording, set
    // the port, then start listening.
    ASSERT_TRUE(program.start({"Terumo", "--headless", "--traffic", "--do", "click bReplayRecording", "--do",
                               "tick cbEnabled", "--do", "set eRecording " + path, "--do",
                               QStringLiteral("set ePort %1").arg(port), "--do", "click bStart"}));
    TFakeClient middleware;
    // The wait also ends when the program exits early; the next assertion then shows its stderr
    // instead of a bare connect failure.
    ASSERT_TRUE(waitUntil([&] { return !program.isRunning() || middleware.connectTo(port); }, 10s));
    ASSERT_TRUE(program.isRunning()) << program.err().toStdString();
    // Taken while connected, because the log line names the middleware by this port.
    const quint16 peerPort = middleware.localPort();
    middleware.send("status?\r\n");
    // Six bytes is the length of "ok 1\r\n".
    ASSERT_TRUE(middleware.waitForBytes(6));
    EXPECT_EQ(middleware.received(), "ok 1\r\n");
    program.terminate();
    ASSERT_TRUE(program.finish());
    // A terminated program must still exit with code 0.
    EXPECT_EQ(program.exitCode(), 0) << program.err().toStdString();
    // The Replay's lines name its device as the automation does, and the middleware's end.
    EXPECT_TRUE(program.out().contains(QStringLiteral(" Terumo 127.0.0.1:%1 ").arg(peerPort)))
        << program.out().toStdString();
    // The log writes CR and LF as [CR][LF].
    EXPECT_TRUE(program.out().contains("status?[CR][LF]")) << program.out().toStdString();
}

TEST(ReplayHeadless, ABadRecordingIsAnErrorNamingItsLine) {
    TTempWorkingFolder folder;
    QFile bad(folder.filePath("bad.jsonl"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(
        "\n{\"connection\":1,\"side\":\"client\",\"time\":\"2022-09-06T14:00:00.000+00:00\",\"bytes\":\"%%\"}"
        "\n");
    bad.close();
    const TTessalyProcess::TResult run =
        TTessalyProcess::run({"Replay", "--headless", "--do", "tick cbEnabled", "--do",
                              "set eRecording " + bad.fileName(), "--do", "click bStart", "--do", "quit"});
    // "quit" ends the run if start did not already fail with exit code 1.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(", line 2: \"bytes\" is not Base64")) << run.err.toStdString();
}
