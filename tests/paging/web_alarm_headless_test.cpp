#include <gtest/gtest.h>

#include <QRegularExpression>

#include "tessaly_process.h"

// The address and repeat count come from the command line; the open phase runs
// with the window's timers, headless as on a desktop.
TEST(WebAlarmHeadless, AnOpenPhaseOpensTheAddressRepeatTimesInTurn) {
    const TTessalyProcess::TResult result = TTessalyProcess::run(
        {"--headless", "WebAlarm", "http://alarms/Save.aspx", "2", "--do", "load WebAlarm", "--do",
         "tick WebAlarm.cbEnabled", "--do", "click WebAlarm.bSendAlarm", "--do", "wait 4600", "--do",
         "dump WebAlarm.MemoMsg", "--do", "dump WebAlarm.edUrl", "--do", "quit"});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QRegularExpression listed(
        QStringLiteral("WebAlarm\\.MemoMsg: \\d\\d:\\d\\d:\\d\\d Logint \n"
                       "WebAlarm\\.MemoMsg: \\d\\d:\\d\\d:\\d\\d Logout \n"
                       "WebAlarm\\.edUrl: http://alarms/Save.aspx\n"));
    EXPECT_TRUE(listed.match(result.out).hasMatch()) << result.out.toStdString();
}
