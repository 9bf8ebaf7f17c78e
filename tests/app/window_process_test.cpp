/*
 * Runs the application as a child process through TTessalyProcess and checks its exit code and its
 * output and error streams. A headless run takes either --list or a series of --do actions. --list
 * with no --do prints the components and exits 0. Failures, such as having no display or naming an
 * unknown instrument, exit 2 with the message on standard error.
 */
#include <gtest/gtest.h>

#include "tessaly_process.h"

TEST(WindowProcess, ListWithoutActionsExitsAfterListing) {
    // With --list and no --do, the process must end by itself rather than wait for input. A button
    // is listed as its name, the word button and its caption.
    const TTessalyProcess::TResult run = TTessalyProcess::run({"--headless", "--list"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("bLoadInstrument button Load\n")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("Memo1 memo")) << run.out.toStdString();
}

TEST(WindowProcess, AWindowWithoutADisplayEndsWithOneLinePointingToHeadless) {
    // The test's process environment has no DISPLAY, no WAYLAND_DISPLAY and no QT_QPA_PLATFORM.
    const TTessalyProcess::TResult run = TTessalyProcess::run({"Axis"});
    EXPECT_EQ(run.exitCode, 2);
    // Exactly one newline on standard error and nothing on standard output: the failure is a
    // single line that names --headless.
    EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("--headless")) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
}

TEST(WindowProcess, LoadMatchesNamesWithoutRegardToCase) {
    // The instrument name is typed in mixed case. The header then shows the stored spelling, so
    // the match ignores case but the typed text is never what gets displayed.
    const TTessalyProcess::TResult run = TTessalyProcess::run(
        {"--headless", "--do", "load cozy BABY", "--do", "dump lInstrumentName", "--do", "quit"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("lInstrumentName: Cozy Baby\n")) << run.out.toStdString();
}

TEST(WindowProcess, AnUnknownNameListsTheValidOnes) {
    const TTessalyProcess::TResult run = TTessalyProcess::run({"--headless", "--do", "load Nowhere"});
    EXPECT_EQ(run.exitCode, 2);
    // After the unknown name, the message lists every valid name, separated by a comma and a
    // space. The checks look at the start of that list and at one name in its middle.
    EXPECT_TRUE(run.err.contains("no such instrument: Nowhere; valid names: BD Alaris Infusion Pump, "))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(", Axis, ")) << run.err.toStdString();
}
