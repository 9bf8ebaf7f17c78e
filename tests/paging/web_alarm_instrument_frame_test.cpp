/*
 * Exercises the web alarm panel in both of its modes. In client mode the tests stand in for time:
 * they fire the cycle timer and the one-second pause timer by hand, then read back the listed
 * events and the addresses and scripts the recording dialogs caught. The cycle alternates an open
 * phase, which opens the address repeat times a second apart while switching between its Save and
 * Logout forms, with a close phase, which runs the kill script. In server mode real TCP clients
 * send text that is only listed.
 */
#include "paging/web_alarm_instrument_frame.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <memory>
#include <vector>

#include "core/event_list.h"
#include "cpu_time.h"
#include "fake_client.h"
#include "paging/web_alarm_kill_script.h"
#include "panel_test.h"
#include "platform/app_context.h"
#include "platform/tcp_server.h"
#include "recording_dialogs.h"
#include "wait_until.h"

namespace {

class WebAlarmFrameTest : public TPanelTest<TWebAlarmInstrumentFrame> {
protected:
    WebAlarmFrameTest() : TPanelTest(QStringLiteral("WebAlarm")) {}

    // Runs before the panel is built, so the kill script's place lies under this test's folder;
    // the temp folder must exist or the script cannot be written.
    void beforePanel() override {
        qputenv("TESSALY_DRIVE_ROOT", folder.filePath("drive").toUtf8());
        ASSERT_TRUE(QDir().mkpath(folder.filePath("drive/zephlen/temp")));
    }
    // The base teardown runs first, then the environment and program arguments are cleared so the
    // next test starts from defaults.
    void TearDown() override {
        TPanelTest::TearDown();
        qunsetenv("TESSALY_DRIVE_ROOT");
        TAppContext::reset();
    }

    // Client mode applied as the program started with this address and repeat count.
    void applyClient(const QString& address, const QString& repeat = QStringLiteral("1")) {
        // Ticking cbEnabled applies client mode from these arguments; a second call unticks it,
        // which applies the mode again.
        TAppContext::setArguments({QStringLiteral("WebAlarm"), address, repeat});
        click("cbEnabled");
    }
    void start() { click("bSendAlarm"); }

    QTimer* cycle() const { return control<QTimer>("TimerHttp"); }
    QTimer* pause() const { return control<QTimer>("TimerWait"); }
    // What the timers do when their time has come.
    static void fire(QTimer* timer) {
        ASSERT_TRUE(timer->isActive()) << timer->objectName().toStdString();
        // A single shot is over once it has fired.
        if (timer->isSingleShot()) timer->stop();
        // The signal is raised directly instead of being waited for, so the test decides when each
        // step happens.
        QMetaObject::invokeMethod(timer, "timeout");
    }
    void tick() { fire(cycle()); }
    // Lets every pause of the open phase run out, one after another.
    void endPauses() {
        // Each fire stops the single-shot pause, so the loop goes on only while the panel rearms
        // it for the next opening.
        while (pause()->isActive()) {
            EXPECT_EQ(pause()->interval(), 1000);
            fire(pause());
        }
    }

    QStringList memo() const {
        const QString text = control<TEventList>("MemoMsg")->text();
        // Without this check an empty memo would split into one empty line.
        return text.isEmpty() ? QStringList() : text.split('\n');
    }
    static QStringList addresses() { return TRecordingDialogs::instance().addresses(); }
    static QStringList scripts() { return TRecordingDialogs::instance().scripts(); }
};

TEST_F(WebAlarmFrameTest, ClientModeTakesTheAddressAndRepeatFromTheCommandLine) {
    EXPECT_FALSE(edit("edUrl")->isVisible());
    EXPECT_FALSE(edit("edRepeat")->isVisible());
    edit("edOpen")->setText(QStringLiteral("4"));
    applyClient(QStringLiteral("http://alarms/Save.aspx"), QStringLiteral("3"));
    EXPECT_TRUE(edit("edUrl")->isVisible());
    EXPECT_TRUE(control<QWidget>("lUrl")->isVisible());
    EXPECT_TRUE(edit("edRepeat")->isVisible());
    EXPECT_TRUE(control<QWidget>("Panel1")->isVisible());
    EXPECT_EQ(edit("edUrl")->text(), "http://alarms/Save.aspx");
    EXPECT_EQ(edit("edRepeat")->text(), "3");
    // The cycle interval comes from the open seconds when the mode is applied: '4' gives 4000 ms,
    // and later the text 'soon' gives the 1 s default.
    EXPECT_EQ(cycle()->interval(), 4000);
    EXPECT_FALSE(cycle()->isActive());

    // Unticking applies the mode again; a repeat that is no number counts 0.
    edit("edOpen")->setText(QStringLiteral("soon"));
    applyClient(QString(), QStringLiteral("many"));
    EXPECT_EQ(edit("edRepeat")->text(), "0");
    EXPECT_EQ(cycle()->interval(), 1000);
}

TEST_F(WebAlarmFrameTest, SameSecondsTextsRefuseStart) {
    applyClient(QStringLiteral("http://alarms/Save"));
    edit("edOpen")->setText(QStringLiteral("3"));
    edit("edClose")->setText(QStringLiteral("3"));
    start();
    EXPECT_EQ(TRecordingDialogs::instance().messages(),
              QStringList{"Start and Stop seconds must be different"});
    EXPECT_FALSE(cycle()->isActive());
}

TEST_F(WebAlarmFrameTest, SecondsThatOnlyLookDifferentRunCloseOnly) {
    edit("edClose")->setText(QStringLiteral("03"));
    applyClient(QStringLiteral("http://alarms/Save"));
    start();
    EXPECT_TRUE(TRecordingDialogs::instance().messages().isEmpty());
    // Close '03' and the default open seconds both give 3000 ms; close is checked first, so every
    // tick runs the script, lists 'stop' and keeps the timer at 3000.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cycle()->interval(), 3000);
        tick();
    }
    EXPECT_TRUE(cycle()->isActive());
    EXPECT_EQ(memo(), QStringList(3, "14:05:33 stop "));
    EXPECT_EQ(scripts(), QStringList(3, TWebAlarmKillScript::path()));
    EXPECT_TRUE(addresses().isEmpty());
}

TEST_F(WebAlarmFrameTest, AnOpenPhaseOpensRepeatTimesOneSecondApartAlternatingTheForm) {
    struct Case {
        const char* address;
        const char* repeat;
        QStringList opened;
        QStringList listed;
    };
    // Repeat '0' and an empty repeat still open once; an address without Save or Logout is opened
    // unchanged under the Logout word.
    const std::vector<Case> cases = {
        {"http://h/Save", "0", {"http://h/Logout"}, {"14:05:33 Logint "}},
        {"http://h/Save", "", {"http://h/Logout"}, {"14:05:33 Logint "}},
        {"http://h/alarms", "1", {"http://h/alarms"}, {"14:05:33 Logout "}},
        {"http://h/Save",
         "3",
         {"http://h/Logout", "http://h/Save", "http://h/Logout"},
         {"14:05:33 Logint ", "14:05:33 Logout ", "14:05:33 Logint "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.address << " repeat '" << c.repeat << "'");
        // A fresh panel and cleared recordings for each case, so the counts start from zero.
        makePanel();
        TRecordingDialogs::instance().clear();
        applyClient(QLatin1String(c.address));
        edit("edRepeat")->setText(QLatin1String(c.repeat));
        start();
        EXPECT_EQ(cycle()->interval(), 3000);
        tick();
        // One opening, then a pause on the event loop: the window is not held.
        EXPECT_EQ(addresses().size(), 1);
        EXPECT_FALSE(cycle()->isActive());
        // Each opening after the first comes from one pause firing, a second after the one before.
        for (qsizetype i = 2; i <= c.opened.size(); ++i) {
            fire(pause());
            EXPECT_EQ(addresses().size(), i);
        }
        endPauses();
        EXPECT_EQ(addresses(), c.opened);
        EXPECT_EQ(memo(), c.listed);
        EXPECT_EQ(edit("edUrl")->text(), c.opened.last());
        EXPECT_TRUE(scripts().isEmpty());
        EXPECT_TRUE(cycle()->isActive());
        // After the last opening the cycle resumes with the close interval of 5 s.
        EXPECT_EQ(cycle()->interval(), 5000);
    }
}

TEST_F(WebAlarmFrameTest, TheCycleOpensAndEndsTheBrowserInTurn) {
    applyClient(QStringLiteral("https://web.alarm/app/Save.aspx?id=7"));
    start();
    tick();
    endPauses();
    // The clock is moved so each listed line shows when its step ran: open at :33, stop at :38,
    // then the next open at :41.
    setTime(QDateTime(QDate(2022, 9, 6), QTime(14, 5, 38)));
    EXPECT_EQ(cycle()->interval(), 5000);
    // The close tick runs the kill script and switches the interval back to the open seconds.
    tick();
    EXPECT_EQ(cycle()->interval(), 3000);
    setTime(QDateTime(QDate(2022, 9, 6), QTime(14, 5, 41)));
    // The address now stands in its Logout form, so this opening turns it back into Save under the
    // Logout word.
    tick();
    endPauses();
    EXPECT_EQ(memo(), (QStringList{"14:05:33 Logint ", "14:05:38 stop ", "14:05:41 Logout "}));
    EXPECT_EQ(addresses(), (QStringList{"https://web.alarm/app/Logout.aspx?id=7",
                                        "https://web.alarm/app/Save.aspx?id=7"}));
    EXPECT_EQ(scripts(), QStringList{TWebAlarmKillScript::path()});
    QFile script(TWebAlarmKillScript::path());
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    // A script that was missing is written with the fixed content before it is run.
    EXPECT_EQ(script.readAll(), TWebAlarmKillScript::content());

    click("Button1");
    EXPECT_FALSE(cycle()->isActive());
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
}

TEST_F(WebAlarmFrameTest, StopAmidAnOpenPhaseDropsTheOpeningsStillDue) {
    applyClient(QStringLiteral("http://h/Save"), QStringLiteral("3"));
    start();
    tick();
    click("Button1");
    // Long enough for a one-second pause to have run, had Button1 not dropped it.
    runEventLoop(1500ms);
    EXPECT_EQ(addresses().size(), 1);
    EXPECT_FALSE(cycle()->isActive());
    EXPECT_FALSE(pause()->isActive());
    // START again goes on from the interval the cycle stood at.
    start();
    EXPECT_TRUE(cycle()->isActive());
}

TEST_F(WebAlarmFrameTest, ARealOpenPhaseWaitsASecondBetweenOpenings) {
    applyClient(QStringLiteral("http://h/Save"), QStringLiteral("2"));
    start();
    tick();
    EXPECT_EQ(addresses().size(), 1);
    // Real timers here: two openings one second apart, then the cycle timer starts again.
    ASSERT_TRUE(waitUntil([&] { return cycle()->isActive(); }, 5s));
    EXPECT_EQ(addresses(), (QStringList{"http://h/Logout", "http://h/Save"}));
}

TEST_F(WebAlarmFrameTest, WithoutAnAddressTheFirstTickEndsTheCycleSilently) {
    applyClient(QString());
    start();
    EXPECT_TRUE(cycle()->isActive());
    tick();
    EXPECT_FALSE(cycle()->isActive());
    EXPECT_FALSE(pause()->isActive());
    EXPECT_TRUE(memo().isEmpty());
    EXPECT_TRUE(addresses().isEmpty());
    EXPECT_TRUE(scripts().isEmpty());
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(WebAlarmFrameTest, SecondsChangedMidCycleStopItSilently) {
    applyClient(QStringLiteral("http://h/Save"));
    start();
    edit("edOpen")->setText(QStringLiteral("4"));
    // Open is now 4000 ms and close 5000 ms, so the running 3000 ms interval matches no phase and
    // the cycle ends without any event.
    tick();
    EXPECT_FALSE(cycle()->isActive());
    EXPECT_TRUE(memo().isEmpty());
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(WebAlarmFrameTest, AnExistingScriptIsRunUnchanged) {
    QFile own(TWebAlarmKillScript::path());
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("my own\n");
    own.close();
    // Open '03' and close '3' both give 3000 ms, so the first tick is a close phase.
    edit("edClose")->setText(QStringLiteral("3"));
    edit("edOpen")->setText(QStringLiteral("03"));
    applyClient(QStringLiteral("http://h/x"));
    start();
    tick();
    EXPECT_EQ(scripts(), QStringList{TWebAlarmKillScript::path()});
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    EXPECT_EQ(own.readAll(), "my own\n");
}

TEST_F(WebAlarmFrameTest, AMissingScriptFolderIsReportedAndTheCycleStops) {
    // Without the temp folder the script cannot be written; the error names its path, and nothing
    // is listed or run.
    ASSERT_TRUE(QDir(folder.filePath("drive/zephlen/temp")).removeRecursively());
    edit("edClose")->setText(QStringLiteral("03"));
    applyClient(QStringLiteral("http://h/Save"));
    start();
    tick();
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors().first().contains(TWebAlarmKillScript::path())) << errors().first().toStdString();
    EXPECT_FALSE(cycle()->isActive());
    EXPECT_TRUE(memo().isEmpty());
    EXPECT_TRUE(scripts().isEmpty());
}

// A step that was not carried out must not be listed as if it had been.
TEST_F(WebAlarmFrameTest, AStepTheShellCannotStartIsReportedUnlistedAndEndsTheCycle) {
    struct Case {
        const char* name;
        const char* close;
        QString named;
    };
    // Close '5' makes the first tick an open phase; close '03' makes it a close phase, which runs
    // the script.
    const Case cases[] = {
        {"an opening", "5", QStringLiteral("\"http://h/Logout\"")},
        {"the script", "03", '"' + TWebAlarmKillScript::path() + '"'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makePanel();
        TRecordingDialogs::instance().clear();
        TRecordingDialogs::instance().setShellWorks(false);
        edit("edClose")->setText(QLatin1String(c.close));
        applyClient(QStringLiteral("http://h/Save"));
        start();
        tick();
        ASSERT_EQ(errors().size(), 1);
        EXPECT_TRUE(errors().first().startsWith("WebAlarm: ")) << errors().first().toStdString();
        EXPECT_TRUE(errors().first().contains(c.named)) << errors().first().toStdString();
        EXPECT_TRUE(memo().isEmpty());
        // The address is not moved to its other form when the opening fails.
        EXPECT_EQ(edit("edUrl")->text(), "http://h/Save");
        EXPECT_FALSE(cycle()->isActive());
        EXPECT_FALSE(pause()->isActive());
    }
}

TEST_F(WebAlarmFrameTest, ZeroSecondsNeverSpinTheTimer) {
    // '0' and '00' differ as texts, so the start is allowed although both mean 0 ms; what is
    // checked is that no script runs and the timer is not left running.
    edit("edOpen")->setText(QStringLiteral("0"));
    edit("edClose")->setText(QStringLiteral("00"));
    applyClient(QStringLiteral("http://h/Save"));
    start();
    runEventLoop(100ms);
    EXPECT_TRUE(scripts().isEmpty());
    EXPECT_FALSE(cycle()->isActive());
}

class WebAlarmServerTest : public WebAlarmFrameTest {
protected:
    quint16 listen() {
        click("rbServer");
        // Port 0 lets the system pick a free port, which the server then reports back.
        edit("ePort")->setText(QStringLiteral("0"));
        click("cbEnabled");
        return server()->listeningPort();
    }
};

TEST_F(WebAlarmServerTest, EachClientsTextIsListedAndNothingIsSentBack) {
    const quint16 port = listen();
    ASSERT_NE(port, 0);
    EXPECT_FALSE(control<QWidget>("Panel1")->isVisible());
    TFakeClient first, second;
    ASSERT_TRUE(first.connectTo(port));
    ASSERT_TRUE(second.connectTo(port));
    first.send("alarm one");
    EXPECT_TRUE(waitUntil([&] { return memo().size() == 1; }));
    // Text is split at its line breaks, so one send holding a CRLF lists two lines.
    second.send("alarm\r\ntwo");
    EXPECT_TRUE(waitUntil([&] { return memo().size() == 3; })) << memo().join('|').toStdString();
    EXPECT_EQ(memo(), (QStringList{"alarm one", "alarm", "two"}));
    runEventLoop(100ms);
    EXPECT_TRUE(first.received().isEmpty());
    EXPECT_TRUE(second.received().isEmpty());
    // Server mode answers nothing and records no traffic.
    EXPECT_TRUE(traffic.entries().isEmpty());
}

TEST_F(WebAlarmServerTest, IdleConnectionsCostNothingAndCloseFast) {
    const quint16 port = listen();
    const std::vector<std::unique_ptr<TFakeClient>> idle = idleClients(port, 4);
    ASSERT_EQ(idle.size(), 4u);
    ASSERT_TRUE(waitUntil([&] { return server()->connectionCount() == 4; }));
    const auto cpuBefore = processCpuTime();
    runEventLoop(500ms);
    // Four connections polling without a pause would burn the whole half second and more.
    EXPECT_LT(processCpuTime() - cpuBefore, 250ms);

    QElapsedTimer closing;
    closing.start();
    // Destroying the panel must close all four idle connections within a second, and each client
    // then sees the disconnect.
    panel.reset();
    EXPECT_LT(closing.elapsed(), 1000);
    for (auto& client : idle) EXPECT_TRUE(client->waitForDisconnect());
}

}  // namespace

TEST_F(WebAlarmServerTest, TheStatusLineTellsWhatTheChosenModeDoes) {
    auto status = [this] {
        panel->refreshStatus();
        return control<QLabel>("lConnection")->text();
    };
    // Before any start, client mode reports itself as stopped.
    EXPECT_EQ(status(), "Client: stopped") << "client mode does not say it is not listening";
    applyClient(QStringLiteral("https://web.alarm/app/Save.aspx?id=7"));
    start();
    EXPECT_EQ(status(), "Client: opening https://web.alarm/app/Save.aspx?id=7 in the browser");
    click("Button1");
    EXPECT_EQ(status(), "Client: stopped");

    click("cbEnabled");
    const quint16 port = listen();
    ASSERT_NE(port, 0);
    // In server mode the line shows the chosen port and the count of connected clients, here none.
    EXPECT_EQ(status(), QStringLiteral("Listening on :%1 \u00b7 0 clients").arg(port));
}
