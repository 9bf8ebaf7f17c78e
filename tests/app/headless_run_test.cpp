#include <gtest/gtest.h>

#include <QProcess>

namespace {

struct TRun {
    int exitCode;
    QString out;
    QString err;
};

// Runs the program as a test lab would: no display, driven by options.
TRun runTessaly(const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QT_QPA_PLATFORM");
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    process.setProcessEnvironment(environment);
    process.start(TESSALY_EXECUTABLE, arguments);
    EXPECT_TRUE(process.waitForFinished(20000));
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

}  // namespace

TEST(HeadlessRun, ModalMessagesGoToStderrAndQuitExitsZero) {
    const TRun run = runTessaly({"--headless", "--do", "click bLoadInstrument", "--do", "quit"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains("message: Select an instrument\n")) << run.err.toStdString();
}

TEST(HeadlessRun, AFailedActionExitsTwoWithTheReason) {
    const TRun run = runTessaly({"--headless", "--do", "click bNowhere", "--do", "quit"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("error: unknown control bNowhere\n")) << run.err.toStdString();
}

TEST(HeadlessRun, DumpAndListWriteToStdout) {
    const TRun run = runTessaly({"Terumo", "--headless", "--list", "--do", "dump lLoadMessage", "--do", "quit"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.contains("lLoadMessage: \"Terumo\" has no simulator")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("\ncbInstrumentList combo Terumo\n")) << run.out.toStdString();
}
