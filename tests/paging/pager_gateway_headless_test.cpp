/*
 * Runs the program headless against a fake gateway. The first test checks that the NK Pager
 * Gateway panel, scripted with --do steps, sends a manual alarm as an HTTP header block followed
 * by a SOAP envelope. The second checks that scripted controls keep their own names and that
 * hidden controls refuse clicks, as they do for a user.
 */
#include <gtest/gtest.h>

#include "fake_server.h"
#include "tessaly_process.h"
#include "wait_until.h"

TEST(PagerGatewayHeadless, AScriptSendsAManualAlarmAndQuits) {
    TFakeServer gateway;
    const quint16 port = gateway.listen();
    TTessalyProcess program;
    // The 1600 ms wait outlasts the one-second pause between header block and envelope, so quit
    // comes only after the body has gone out.
    ASSERT_TRUE(
        program.start({"--headless", "--traffic", "--do", "load NK Pager Gateway", "--do",
                       QStringLiteral("set NKPagerGateway.ePort %1").arg(port), "--do",
                       "tick NKPagerGateway.cbEnabled", "--do", "choose NKPagerGateway.rbImageNo", "--do",
                       "click NKPagerGateway.bSendAlarm", "--do", "wait 1600", "--do", "quit"}));
    // The wait also ends if the program exits, so a failed run reports its stderr instead of
    // running to the timeout.
    ASSERT_TRUE(
        waitUntil([&] { return !program.isRunning() || gateway.received().endsWith("</s:Envelope>"); }, 15s))
        << program.err().toStdString();
    ASSERT_TRUE(program.finish());
    EXPECT_EQ(program.exitCode(), 0) << program.err().toStdString();

    const QByteArray received = gateway.received();
    EXPECT_TRUE(received.startsWith("POST / HTTP/1.1\r\nUser-Agent: Mozilla/4.0"));
    EXPECT_TRUE(
        received.contains("Connection: Keep-Alive\r\n<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope"));
    EXPECT_TRUE(
        received.endsWith("<Description>IPS4|SELO PRAN|12345|SpO2=91|1||542621195</Description>"
                          "</AlertPagerInfo></SendPagerNotification></s:Body></s:Envelope>"));
    const QString out = program.out();
    // With --traffic, each transmitted chunk is printed after "TX: ", with CR and LF written as
    // [CR] and [LF].
    EXPECT_TRUE(out.contains("TX: ") && out.contains("POST / HTTP/1.1[CR][LF]")) << out.toStdString();
}

// The status code caption keeps its own name, and the debug buttons are out of reach
// without "debug", as they are for a user.
TEST(PagerGatewayHeadless, OwnNamesStayReachableAndHiddenButtonsCannotBeClicked) {
    const TTessalyProcess::TResult result = TTessalyProcess::run(
        {"--headless", "--do", "load NK Pager Gateway", "--do", "tick NKPagerGateway.cbEnabled", "--do",
         "dump NKPagerGateway.lStatus", "--do", "click NKPagerGateway.btnAll", "--do", "quit"});
    // Exit code 2 comes from the refused click on the hidden btnAll. The dump before it has still
    // been written.
    EXPECT_EQ(result.exitCode, 2) << result.err.toStdString();
    EXPECT_TRUE(result.out.contains("NKPagerGateway.lStatus: STATUS CODE\n")) << result.out.toStdString();
    EXPECT_TRUE(result.err.contains("error: hidden control btnAll")) << result.err.toStdString();
}
