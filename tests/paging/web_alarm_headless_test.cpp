#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "tessaly_process.h"
#include "wait_until.h"

namespace {

// Without a display the program starts the system's opener and runs the kill script
// itself. Here both are stand-ins that write down how they were called: an xdg-open
// first on PATH, and the task-kill tool in the drive root the script names.
class WebAlarmHeadless : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir(fRoot.path()).mkpath("bin"));
        ASSERT_TRUE(QDir(fRoot.path()).mkpath("drive/zephlen/temp"));
        recorder("bin/xdg-open", "opened");
        recorder("drive/zephlen/killtask", "killed");
        fPath = qgetenv("PATH");
        fBrowser = qgetenv("BROWSER");
        fHadBrowser = qEnvironmentVariableIsSet("BROWSER");
        qputenv("TESSALY_DRIVE_ROOT", fRoot.filePath("drive").toUtf8());
        qunsetenv("BROWSER");
    }
    void TearDown() override {
        qunsetenv("TESSALY_DRIVE_ROOT");
        qputenv("PATH", fPath);
        if (fHadBrowser) qputenv("BROWSER", fBrowser);
    }

    // An executable script that appends its arguments, one line per call, to the named file.
    void recorder(const QString& name, const QString& record) {
        QFile file(fRoot.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\necho \"$*\" >> '" + fRoot.filePath(record).toUtf8() + "'\n");
        file.close();
        file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser);
    }
    // The opener first on PATH, or no opener at all.
    void withOpener(bool present) {
        qputenv("PATH",
                (present ? fRoot.filePath("bin").toUtf8() + ':' + fPath : fRoot.filePath("drive").toUtf8()));
    }
    // WebAlarm preselected with its address and repeat count, then the actions.
    static TTessalyProcess::TResult run(const QString& repeat, const QStringList& actions) {
        QStringList arguments{"--headless", "WebAlarm", "http://alarms/Save.aspx", repeat};
        for (const QString& action : actions) arguments << "--do" << action;
        return TTessalyProcess::run(arguments);
    }
    QStringList recorded(const QString& record) const {
        QFile file(fRoot.filePath(record));
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir fRoot;
    QByteArray fPath, fBrowser;
    bool fHadBrowser = false;
};

}  // namespace

// The address and repeat count come from the command line; the open phase runs
// with the window's timers, headless as on a desktop.
TEST_F(WebAlarmHeadless, AnOpenPhaseOpensTheAddressRepeatTimesInTurn) {
    withOpener(true);
    const TTessalyProcess::TResult result =
        run("2", {"load WebAlarm", "tick WebAlarm.cbEnabled", "click WebAlarm.bSendAlarm", "wait 4600",
                  "dump WebAlarm.MemoMsg", "dump WebAlarm.edUrl", "quit"});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QRegularExpression listed(
        QStringLiteral("WebAlarm\\.MemoMsg: \\d\\d:\\d\\d:\\d\\d Logint \n"
                       "WebAlarm\\.MemoMsg: \\d\\d:\\d\\d:\\d\\d Logout \n"
                       "WebAlarm\\.edUrl: http://alarms/Save.aspx\n"));
    EXPECT_TRUE(listed.match(result.out).hasMatch()) << result.out.toStdString();
    EXPECT_EQ(recorded("opened"), QStringList({"http://alarms/Logout.aspx", "http://alarms/Save.aspx"}));
}

TEST_F(WebAlarmHeadless, TheClosePhaseRunsTheKillScript) {
    withOpener(true);
    const TTessalyProcess::TResult result =
        run("1", {"set WebAlarm.edOpen 1", "set WebAlarm.edClose 2", "tick WebAlarm.cbEnabled",
                  "click WebAlarm.bSendAlarm", "wait 4600", "dump WebAlarm.MemoMsg", "quit"});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QRegularExpression listed(
        QStringLiteral("WebAlarm\\.MemoMsg: \\d\\d:\\d\\d:\\d\\d Logint \n"
                       "WebAlarm\\.MemoMsg: \\d\\d:\\d\\d:\\d\\d stop \n"));
    EXPECT_TRUE(listed.match(result.out).hasMatch()) << result.out.toStdString();
    EXPECT_EQ(recorded("opened").value(0), "http://alarms/Logout.aspx");
    // The script is started, not waited for.
    EXPECT_TRUE(waitUntil([&] { return !recorded("killed").isEmpty(); })) << result.err.toStdString();
    EXPECT_EQ(recorded("killed"), QStringList{"chrome"});
}

TEST_F(WebAlarmHeadless, WithoutAnOpenerTheRunReportsTheAddressAndListsNothing) {
    withOpener(false);
    const TTessalyProcess::TResult result =
        run("1", {"set WebAlarm.edOpen 1", "tick WebAlarm.cbEnabled", "click WebAlarm.bSendAlarm",
                  "wait 1500", "dump WebAlarm.MemoMsg", "quit"});
    EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("WebAlarm: Cannot open the address \"http://alarms/Logout.aspx\""))
        << result.err.toStdString();
    EXPECT_FALSE(result.out.contains("Logint")) << result.out.toStdString();
    EXPECT_TRUE(recorded("opened").isEmpty());
}
