#include <gtest/gtest.h>

#include "tessaly_process.h"

TEST(HeadlessRun, ModalMessagesGoToStderrAndQuitExitsZero) {
    const TTessalyProcess::TResult run =
        TTessalyProcess::run({"--headless", "--do", "click bLoadInstrument", "--do", "quit"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains("message: Select an instrument\n")) << run.err.toStdString();
}

TEST(HeadlessRun, AFailedActionExitsTwoWithTheReason) {
    const TTessalyProcess::TResult run =
        TTessalyProcess::run({"--headless", "--do", "click bNowhere", "--do", "quit"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("error: unknown control bNowhere\n")) << run.err.toStdString();
}

TEST(HeadlessRun, DumpAndListWriteToStdout) {
    const TTessalyProcess::TResult run =
        TTessalyProcess::run({"Terumo", "--headless", "--list", "--do", "dump lLoadMessage", "--do", "quit"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.contains("lLoadMessage: \"Terumo\" has no simulator")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("\ncbInstrumentList combo Terumo\n")) << run.out.toStdString();
}
