/*
 * Runs the program as a child process in headless mode and checks what reaches stdout, stderr and
 * the exit status. A modal message becomes a line on stderr, a failed action ends the run with
 * status 2, and a queued file action answers the save dialog with no person involved. Dump and
 * list write to stdout, a NUL byte in a value survives the dump, traffic lines are printed as they
 * pass, and SIGTERM ends the run with status 0. The last test reaches the protected render through
 * a subclass and checks that control characters are written by name.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include "fake_client.h"
#include "lab/headless_dialogs.h"
#include "temp_folder.h"
#include "tessaly_process.h"
#include "wait_until.h"

TEST(HeadlessRun, ModalMessagesGoToStderrAndQuitExitsZero) {
    const TTessalyProcess::TResult run =
        TTessalyProcess::run({"--headless", "--do", "click bLoadInstrument", "--do", "quit"});
    EXPECT_EQ(run.exitCode, 0);
    // The box's text reaches stderr behind a "message: " prefix, and the run still exits 0.
    EXPECT_TRUE(run.err.contains("message: Select an instrument\n")) << run.err.toStdString();
}

TEST(HeadlessRun, AFailedActionExitsTwoWithTheReason) {
    const TTessalyProcess::TResult run =
        TTessalyProcess::run({"--headless", "--do", "click bNowhere", "--do", "quit"});
    // Naming a control that does not exist ends the run with status 2, not 1.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("error: unknown control bNowhere\n")) << run.err.toStdString();
}

TEST(HeadlessRun, SaveAsTextTakesThePathOfTheFileActionAndNeverWaitsForAPerson) {
    const TTempWorkingFolder folder;
    const QString path = folder.filePath("traffic.txt");
    TTessalyProcess::TResult run = TTessalyProcess::run(
        {"--headless", "--do", "file " + path, "--do", "click bSaveTraffic", "--do", "quit"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(QFile::exists(path));
    // Nothing queued: the dialog is declined, with a word on how to answer it.
    run = TTessalyProcess::run({"--headless", "--do", "click bSaveTraffic", "--do", "quit"});
    // With no path queued, the dialog is declined and the run still exits 0; only stderr says so.
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains("Save the traffic as text: no file given")) << run.err.toStdString();
}

TEST(HeadlessRun, DumpAndListWriteToStdout) {
    // The first argument is an instrument name that has no simulator. It is still offered in the
    // instrument list, as the list output shows.
    const TTessalyProcess::TResult run =
        TTessalyProcess::run({"Terumo", "--headless", "--list", "--do", "dump lLoadMessage", "--do", "quit"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.contains("lLoadMessage: \"Terumo\" has no simulator")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("\ncbInstrumentList combo Terumo\n")) << run.out.toStdString();
}

TEST(HeadlessRun, DumpWritesAValueWholeWithItsNulByte) {
    const TTempWorkingFolder folder;
    QFile inventory(folder.filePath("nul.yaml"));
    ASSERT_TRUE(inventory.open(QIODevice::WriteOnly));
    // The YAML escape inside the double-quoted value puts a NUL byte between "50" and "20".
    inventory.write(
        "devices:\n  - instrument: BD Alaris Infusion Pump\n    set:\n      ePort: \"50\\u000020\"\n");
    inventory.close();
    const TTessalyProcess::TResult run = TTessalyProcess::run(
        {"--headless", "--devices", inventory.fileName(), "--do", "dump ePort", "--do", "quit"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The dump writes the value whole, NUL included, rather than stopping at it.
    EXPECT_TRUE(run.out.endsWith(QStringLiteral("\nePort: 50") + QChar(0) + "20\n")) << run.out.toStdString();
}

TEST(HeadlessRun, TrafficGoesToStdoutAndSigtermEndsTheProgramCleanly) {
    const quint16 port = freeTcpPort();

    TTessalyProcess program;
    ASSERT_TRUE(program.start({"--headless", "--traffic", "--do", "load BD Alaris Infusion Pump", "--do",
                               "tick cbEnabled", "--do", QStringLiteral("set ePort %1").arg(port), "--do",
                               "tick cbStartPump1", "--do", "click bOpenPort"}));
    TFakeClient middleware;
    // The wait ends early if the program has died. isConnected then tells a real connection from
    // that early end.
    ASSERT_TRUE(waitUntil([&] { return !program.isRunning() || middleware.connectTo(port); }, 10s) &&
                middleware.isConnected())
        << program.err().toStdString();
    // The pump's peer, as its lines name it; gone once the connection is.
    const quint16 peerPort = middleware.localPort();
    middleware.send("status?");
    ASSERT_TRUE(waitUntil([&] { return middleware.received().endsWith("</Pump>\r\n"); }));
    // The test waits for the reply's line on stdout before signalling, so the signal cannot race
    // the line's output.
    ASSERT_TRUE(waitUntil([&] { return program.out().contains("</Pump>"); }));

    program.terminate();
    ASSERT_TRUE(program.finish());
    // A normal exit shows the signal was handled, rather than the process being killed by it.
    EXPECT_TRUE(program.exitedNormally());
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(middleware.waitForDisconnect());
    // There is no multiline option, so ^ and the final $ span the whole output. Stdout must
    // therefore be exactly these two lines: direction, time, panel, peer address and port, a
    // second dotted time-shaped field, then the text.
    const QRegularExpression traffic(
        QStringLiteral(
            "^RX: \\d\\d:\\d\\d:\\d\\d BDAlarisInfusionPump 127\\.0\\.0\\.1:%1 \\d\\d\\.\\d\\d\\.\\d\\d "
            "status\\?\n"
            "TX: \\d\\d:\\d\\d:\\d\\d BDAlarisInfusionPump 127\\.0\\.0\\.1:%1 \\d\\d\\.\\d\\d\\.\\d\\d "
            "<\\?xml [^\n]*</Pump>\n$")
            .arg(peerPort));
    EXPECT_TRUE(traffic.match(program.out()).hasMatch()) << program.out().toStdString();
}

namespace {

// The using declaration makes the protected render callable from the test.
class TVisibleHeadlessDialogs : public THeadlessDialogs {
public:
    using THeadlessDialogs::render;
};

}  // namespace

TEST(HeadlessDialogs, ControlCharactersAreWrittenByName) {
    // CR, LF and the 0x1C byte each become their bracketed name, while printable text is left as
    // it is.
    EXPECT_EQ(TVisibleHeadlessDialogs().render("Line\r\nnext\x1c"), "Line[CR][LF]next[FS]");
}
