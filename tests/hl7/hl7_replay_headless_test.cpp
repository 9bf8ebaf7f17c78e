/*
 * Starts the whole program headless as a child process, scripted by --do commands, with local TCP
 * servers as its peers. Each test then checks the program's printed output, the bytes the servers
 * got, and its exit status. The fixture points XDG_CONFIG_HOME into its temporary folder for the
 * test's lifetime. expectPromptEnd requires a busy program to end on SIGTERM within three seconds
 * with exit code 0.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "fake_server.h"
#include "temp_folder.h"
#include "tessaly_process.h"
#include "wait_until.h"

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(bytes);
}

// The program run headless with its settings in a folder of the test's own.
class Hl7ReplayHeadless : public ::testing::Test {
protected:
    // Set in the constructor, before any test starts the program, and removed in the destructor so
    // later tests do not inherit it.
    Hl7ReplayHeadless() { qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.filePath("config"))); }
    ~Hl7ReplayHeadless() override { qunsetenv("XDG_CONFIG_HOME"); }

    // Runs the event loop, so the fake middleware works, until the output holds text.
    bool waitForOutput(TTessalyProcess& program, const QString& text) {
        // waitUntil also stops when the program exits. The second contains() check tells an early
        // exit, or a timeout, apart from the text actually appearing.
        return waitUntil([&] { return !program.isRunning() || program.out().contains(text); }, 15s) &&
               program.out().contains(text);
    }
    // A program busy replaying ends promptly on SIGTERM.
    static void expectPromptEnd(TTessalyProcess& program) {
        // stderr is printed on a nonzero exit code to show why.
        program.terminate();
        EXPECT_TRUE(program.finish(3s)) << "still running";
        EXPECT_TRUE(program.exitedNormally());
        EXPECT_EQ(program.exitCode(), 0) << program.err().toStdString();
    }

    TTempWorkingFolder folder;
    TFakeServer alarms;
    TFakeServer results;
};

}  // namespace

// The log holds two RX messages. An interval of 0 with automatic sending keeps replaying, so the
// server must see A1, A2 and then A1 again. The counter line may show either alarm, but the total
// must be 2.
TEST_F(Hl7ReplayHeadless, EGateway7ReplaysAndItsCountersCanBeDumped) {
    QDir(folder.path()).mkpath("logs");
    writeFile(folder.filePath("logs/ALARMS_EGATEWAY_20190805.LOG"),
              "10:00:00.000 RX: MSH|A1\r\n10:00:00.000 TX: ACK\r\n10:00:01.000 RX: MSH|A2\r\n");
    TTessalyProcess program;
    // An interval of 0 seconds keeps it sending while it is told to end.
    ASSERT_TRUE(program.start({"--headless",
                               "--do",
                               "load eGateway7",
                               "--do",
                               "tick cbEnabled",
                               "--do",
                               QStringLiteral("set ePort %1").arg(alarms.listen()),
                               "--do",
                               QStringLiteral("set eResultPort %1").arg(results.listen()),
                               "--do",
                               "set eFolder " + folder.filePath("logs"),
                               "--do",
                               "set secAlarm 0",
                               "--do",
                               "tick cAuto",
                               "--do",
                               "wait 500",
                               "--do",
                               "dump lTotAlarm",
                               "--do",
                               "dump eGateway7.lTotResult",
                               "--do",
                               "wait 60000"}));
    // lTotResult is dumped after lTotAlarm, so waiting for it means both lines have been printed.
    ASSERT_TRUE(waitForOutput(program, "lTotResult: -")) << program.err().toStdString();
    EXPECT_TRUE(QRegularExpression("lTotAlarm: Alarm:[12]  Tot:2\n").match(program.out()).hasMatch())
        << program.out().toStdString();
    // The messages arrive back to back with nothing between them, and the replay starts over after
    // the last one.
    EXPECT_TRUE(alarms.received().startsWith("MSH|A1MSH|A2MSH|A1"));
    expectPromptEnd(program);
}

// Three framed messages with bare-CR separators are replayed to one server that answers each. All
// three must arrive with every CR followed by LF and a CR LF after each FS, and the dumped status
// must read FINE.
TEST_F(Hl7ReplayHeadless, ExpriviaIsPacedByTheMiddlewareAndShowsFine) {
    writeFile(folder.filePath("MagAcc.20240315"),
              "RX: \x0bMSH|1\rPID|1\x1c\r\nRX: \x0bMSH|2\rPID|2\x1c\r\nRX: \x0bMSH|3\rPID|3\x1c\r\n");
    TTessalyProcess program;
    ASSERT_TRUE(program.start({"--headless",
                               "--do",
                               "load Exprivia",
                               "--do",
                               "tick cbEnabled",
                               "--do",
                               QStringLiteral("set ePort %1").arg(alarms.listen()),
                               "--do",
                               "set eDir " + folder.path() + "/",
                               "--do",
                               "set edDate 20240315",
                               "--do",
                               "choose rgTipo MagAcc",
                               "--do",
                               "click bSend",
                               "--do",
                               "wait 1500",
                               "--do",
                               "dump pStato",
                               "--do",
                               "wait 60000"}));
    int answered = 0;
    // The condition runs repeatedly while waiting, so the server answers from inside it.
    ASSERT_TRUE(waitUntil(
        [&] {
            // Each whole message is answered, which releases the next.
            if (alarms.connectionCount() && alarms.received().count('\x1c') > answered) {
                alarms.send("\x0bMSA|AA\x1c\r");
                ++answered;
            }
            return !program.isRunning() || program.out().contains("pStato: ");
        },
        15s))
        << program.err().toStdString();
    // Three answers: one per message, including the last, whose answer ends the replay with FINE.
    EXPECT_EQ(answered, 3);
    EXPECT_TRUE(program.out().contains("pStato: FINE\n")) << program.out().toStdString();
    EXPECT_EQ(alarms.received(),
              "\x0bMSH|1\r\nPID|1\x1c\r\n\x0bMSH|2\r\nPID|2\x1c\r\n\x0bMSH|3\r\nPID|3\x1c\r\n");
    expectPromptEnd(program);
}

TEST_F(Hl7ReplayHeadless, ARefusedConnectionIsReportedUnderTheInstrumentsNameAndStaysInItsStatus) {
    // The port is taken and then closed, so connecting to it is refused.
    const quint16 dead = alarms.listen();
    alarms.stop();
    // The debug layout's Send Alarm sends without saving the parameters beside the executable.
    // The status line is read anew twice a second; the wait spans more than two of its turns.
    const TTessalyProcess::TResult result = TTessalyProcess::run(
        {"debug", "--headless", "--do", "load Mindray eGateway Alarm Channel", "--do", "tick cbEnabled",
         "--do", QStringLiteral("set ePort %1").arg(dead), "--do", "click bSendAlarm", "--do", "wait 1500",
         "--do", "dump lConnection", "--do", "quit"});
    const QString refused = QStringLiteral("Cannot connect to 127.0.0.1:%1: ").arg(dead);
    EXPECT_TRUE(result.err.contains("error: Mindray eGateway Alarm Channel: " + refused))
        << result.err.toStdString();
    EXPECT_TRUE(result.out.contains(
        "lConnection: Alarms: not connected \u00b7 Results: not connected \u00b7 Last error: " + refused))
        << result.out.toStdString();
    EXPECT_EQ(result.exitCode, 1) << "an error was reported";
}
