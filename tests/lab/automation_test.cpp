/*
 * Drives the main form through TAutomation's text actions and checks what each action did to a
 * panel, what it printed and why it stopped. TProbePanel is a frame holding one named control of
 * each kind, and it logs what its signal handlers receive, which shows whether an action went the
 * way a user would. The Automation fixture builds a fresh form whose factory makes probe panels,
 * runs a list of actions until finished, and collects the standard and error lines. Further tests
 * cover command-line parsing, masked fields and the status line of headless panels.
 */
#include "lab/automation.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryFile>
#include <QTimer>
#include <algorithm>

#include "app/command_line.h"
#include "app/frame_factory.h"
#include "core/instrument_frame.h"
#include "lab/control_driver.h"
#include "lab/traffic_journal.h"
#include "platform/app_context.h"
#include "platform/dialogs.h"
#include "platform/tcp_server.h"
#include "recording_dialogs.h"
#include "temp_folder.h"
#include "wait_until.h"
#include "window/main_form.h"

namespace {

// A panel with one control of every kind, recording what its handlers saw.
class TProbePanel : public TInstrumentFrame {
public:
    explicit TProbePanel(const QString& name) : TInstrumentFrame(name) {
        // The object name given here is what actions address, as in "set ePort".
        ePort = add(new QLineEdit("5020", body()), "ePort");
        // QLineEdit emits textEdited for user edits but not for setText, so an "edited" entry
        // shows the action typed the text.
        connect(ePort, &QLineEdit::textEdited, [this](const QString& text) { seen << "edited " + text; });
        cbMode = add(new QComboBox(body()), "cbMode");
        cbMode->addItems({"Server", "Client"});
        // activated is not emitted by setCurrentIndex, so a logged mode shows the choice went the
        // user's way.
        connect(cbMode, &QComboBox::activated,
                [this](int index) { seen << "mode " + QString::number(index); });
        rgStatus = add(new QGroupBox("Status", body()), "rgStatus");
        // The radio buttons have no object names. "choose rgStatus" picks one by caption or by
        // zero-based index, so 1 means Alarm.
        for (const char* caption : {"Idle", "Alarm", "Occlusion"}) {
            auto* radio = new QRadioButton(caption, rgStatus);
            connect(radio, &QRadioButton::clicked, [this, radio] { seen << "status " + radio->text(); });
        }
        MemoMsg = add(new QPlainTextEdit(body()), "MemoMsg");
        lbPages = add(new QListWidget(body()), "lbPages");
        lbPages->addItems({"one", "two"});
        bSend = add(new QPushButton("Send", body()), "bSend");
        connect(bSend, &QPushButton::clicked, [this] { seen << "send"; });
        bOff = add(new QPushButton("Off", body()), "bOff");
        eKey = add(new QLineEdit("97531864", body()), "eKey");
        // The key starts set and masked, so the tests can check that listings and dumps never
        // print it.
        eKey->setEchoMode(QLineEdit::PasswordEchoOnEdit);
        // bOff stays disabled and bDebug hidden, so actions on them fail with the disabled or
        // hidden reason.
        bOff->setEnabled(false);
        bDebug = add(new QPushButton("Debug", body()), "bDebug");
        bDebug->hide();
    }

    // Logged so start and stop actions can be shown to reach the intended panel's own overrides.
    void startDevice() override { seen << "start"; }
    void stopDevice() override { seen << "stop"; }

    // Names the widget and returns it as its own type, so members are assigned without casts.
    template <class W>
    W* add(W* widget, const char* name) {
        widget->setObjectName(name);
        return widget;
    }

    QLineEdit* ePort;
    QComboBox* cbMode;
    QGroupBox* rgStatus;
    QPlainTextEdit* MemoMsg;
    QListWidget* lbPages;
    QPushButton* bSend;
    QPushButton* bOff;
    QPushButton* bDebug;
    QLineEdit* eKey;
    // The handler calls in the order they happened; tests compare the whole list.
    QStringList seen;
};

class Automation : public ::testing::Test {
protected:
    Automation() { newForm(); }

    void newForm() {
        // The factory makes a probe panel only for the two accepted names and returns null for any
        // other.
        form = std::make_unique<TMainForm>(
            [](const QString& name, QWidget* parent, QObject*) -> TInstrumentFrame* {
                if (name != "Axis" && name != "Cozy Baby") return nullptr;
                return TFrameFactory::place(new TProbePanel(name), parent);
            });
        // Shown so that visibility checks match what a user sees, since actions on hidden controls
        // fail.
        form->show();
    }

    // Runs the actions to their end; returns false when one failed.
    bool run(const QStringList& actions, bool list = false) {
        // Standard lines go to out and error lines to err. Only the failed signal decides the
        // return value.
        TAutomation automation(
            *form, actions, list, [this](const QString& line) { out << line; },
            [this](const QString& line) { err << line; });
        bool failed = false;
        QObject::connect(&automation, &TAutomation::failed, [&] { failed = true; });
        automation.start();
        // waitUntil keeps the event loop running, which the automation needs to carry out its
        // actions. A timeout records a failure but still returns.
        EXPECT_TRUE(waitUntil([&] { return automation.finished(); }));
        return !failed;
    }

    // panels() is in load order, so index 0 is the first loaded panel. The cast holds because the
    // factory makes only probe panels.
    TProbePanel* panel(int i) { return static_cast<TProbePanel*>(form->panels().at(i)); }

    std::unique_ptr<TMainForm> form;
    QStringList out, err;
};

}  // namespace

TEST_F(Automation, DrivesEveryKindOfControlAsAUserWould) {
    ASSERT_TRUE(run({"load Axis", "tick Axis.cbEnabled", "set ePort   51 23\\r\\n\\t\\\\x",
                     "choose cbMode Client", "choose rgStatus Occlusion", "choose rgStatus 1",
                     "choose lbPages two", "click bSend", "set MemoMsg a\\nb", "dump MemoMsg"}));
    TProbePanel* axis = panel(0);
    EXPECT_EQ(axis->ePort->text(), "  51 23\r\n\t\\x");
    EXPECT_EQ(axis->cbMode->currentText(), "Client");
    EXPECT_EQ(axis->lbPages->currentItem()->text(), "two");
    EXPECT_EQ(axis->seen,
              QStringList({"edited   51 23\r\n\t\\x", "mode 1", "status Occlusion", "status Alarm", "send"}));
    EXPECT_TRUE(axis->findChild<QFrame*>("pBody")->isVisible());
    EXPECT_EQ(out, QStringList({"MemoMsg: a", "MemoMsg: b"}));
    EXPECT_TRUE(err.isEmpty());
}

TEST_F(Automation, TickOnlyClicksWhenTheStateDiffers) {
    // Tick and untick compare the current state first, so each repeat does nothing; ending
    // unticked leaves pBody hidden.
    ASSERT_TRUE(
        run({"load Axis", "tick cbEnabled", "tick cbEnabled", "untick cbEnabled", "untick cbEnabled"}));
    EXPECT_FALSE(panel(0)->findChild<QFrame*>("pBody")->isVisible());
}

TEST_F(Automation, ActionsThatCannotBeDoneStopWithTheReason) {
    // Among the cases, a bare control name fails once two panels hold it, and an unknown panel
    // name in start lists the loaded panels.
    const struct {
        QStringList actions;
        const char* reason;
    } cases[] = {
        {{"click nothing"}, "error: unknown control nothing"},
        {{"click lChooseInstrument"}, "error: wrong kind"},
        {{"load Axis", "choose cbMode Peer"}, "error: no such item: Peer"},
        {{"load Axis", "tick cbEnabled", "click bOff"}, "error: disabled control bOff"},
        // A user clicks neither a button hidden itself nor one in a body that Enable hides.
        {{"load Axis", "tick cbEnabled", "click bDebug"}, "error: hidden control bDebug"},
        {{"load Axis", "click bSend"}, "error: hidden control bSend"},
        {{"load Axis", "expect Cozy RX x"}, "error: unknown panel Cozy"},
        {{"load Axis", "start Cozy"}, "error: unknown panel Cozy; loaded: Axis"},
        {{"load Axis", "stop"}, "error: start and stop need a panel; loaded: Axis"},
        {{"load Axis", "load Cozy Baby", "click bSend"}, "error: unknown control bSend: several panels"},
        {{"load Nowhere"}, "error: no such instrument: Nowhere; valid names: BD Alaris Infusion Pump, "},
        {{"jump"}, "error: unknown action: jump"},
    };
    // Each case gets a new form so that earlier panels cannot change the outcome. Exactly one
    // error line must begin with the reason, which may be followed by more, such as the list of
    // valid names.
    for (const auto& c : cases) {
        newForm();
        err.clear();
        EXPECT_FALSE(run(c.actions)) << c.reason;
        ASSERT_EQ(err.size(), 1) << c.reason;
        EXPECT_TRUE(err.first().startsWith(c.reason)) << err.first().toStdString();
    }
}

TEST_F(Automation, PanelControlsAreReachedByPanelName) {
    // A panel is addressed by its name without spaces, so the second panel is CozyBaby.
    ASSERT_TRUE(run({"load Axis", "load Cozy Baby", "tick CozyBaby.cbEnabled", "click CozyBaby.bSend",
                     "set Axis.ePort 9001"}));
    EXPECT_EQ(panel(1)->seen, QStringList{"send"});
    EXPECT_EQ(panel(0)->ePort->text(), "9001");
}

TEST_F(Automation, StartAndStopRunThePanelsOwnSequence) {
    // The second load of the same name makes the third panel Axis2, so start and stop reach panel
    // 2 while the first Axis logs nothing.
    ASSERT_TRUE(
        run({"load Axis", "load Cozy Baby", "load Axis", "start Axis2", "start CozyBaby", "stop Axis2"}));
    EXPECT_TRUE(panel(0)->seen.isEmpty());
    EXPECT_EQ(panel(1)->seen, QStringList{"start"});
    EXPECT_EQ(panel(2)->seen, QStringList({"start", "stop"}));
}

TEST_F(Automation, ListShowsEveryControlWithKindAndValue) {
    // In list mode each line is name, kind and value. Panel controls carry their panel's prefix,
    // and control characters print as bracketed names such as [LF] and [HT].
    ASSERT_TRUE(run({"load Axis", "set MemoMsg x\\ny\\tz"}, true));
    EXPECT_TRUE(out.contains("bLoadInstrument button Load"));
    EXPECT_TRUE(out.contains("cbInstrumentList combo Axis"));
    EXPECT_TRUE(out.contains("Axis.cbEnabled check unticked"));
    EXPECT_TRUE(out.contains("Axis.ePort edit 5020"));
    EXPECT_TRUE(out.contains("Axis.MemoMsg memo x[LF]y[HT]z"));
    EXPECT_TRUE(out.contains("Axis.rgStatus radiogroup "));
    // Even an empty value keeps its second space, as for the radio group with nothing chosen.
    for (const QString& line : out) EXPECT_EQ(line.count(' ') >= 2, true) << line.toStdString();
}

TEST_F(Automation, FileAnswersTheNextFileDialog) {
    // A file action answers only the next file dialog; the second dialog gets an empty path.
    ASSERT_TRUE(run({"file /tmp/alarm.hl7"}));
    QStringList chosen;
    for (int i = 0; i < 2; ++i)
        TDialogs::current().chooseFile(TFileDialogKind::Open, "Open", "", "",
                                       [&](const QString& path) { chosen << path; });
    EXPECT_EQ(chosen, QStringList({"/tmp/alarm.hl7", ""}));
}

TEST_F(Automation, LoadIgnoresCaseAndGrabSavesThePictureOfTheWindow) {
    TTempWorkingFolder folder;
    const QString picture = folder.filePath("window.png");
    // Instrument names match regardless of case, and the panel keeps the proper spelling.
    ASSERT_TRUE(run({"load aXIS", "grab " + picture}));
    EXPECT_EQ(panel(0)->objectName(), "Axis");
    EXPECT_EQ(QImage(picture).size(), form->size());
    // A folder that does not exist makes grab fail with the write error.
    EXPECT_FALSE(run({"grab " + folder.filePath("missing/window.png")}));
    EXPECT_TRUE(err.first().startsWith("error: cannot write the picture ")) << err.first().toStdString();
}

TEST_F(Automation, WaitLetsTheEventLoopRun) {
    bool fired = false;
    // The 120 ms wait must let this 50 ms timer fire, so waiting keeps the event loop running
    // rather than sleeping.
    QTimer::singleShot(50, [&] { fired = true; });
    ASSERT_TRUE(run({"wait 120"}));
    EXPECT_TRUE(fired);
}

// A coarse timer fires up to 5 % early; a line that comes just in time must still count.
TEST_F(Automation, ExpectationsAndWaitsNeverEndBeforeTheirTime) {
    // The journal stays empty, so the expectation can only end by running out its 200 ms.
    TTrafficJournal traffic;
    for (const char* action : {"expect RX nothing within 200", "wait 200"}) {
        // Five runs per action, because an early timer fire may happen only now and then.
        for (int run = 0; run < 5; ++run) {
            SCOPED_TRACE(action);
            TAutomation automation(
                *form, {action}, false, [](const QString&) {}, [](const QString&) {});
            automation.setTraffic(&traffic);
            double reported = -1;
            QObject::connect(&automation, &TAutomation::expectationDone,
                             [&](const QString&, double seconds, const QString&) { reported = seconds; });
            QElapsedTimer clock;
            clock.start();
            automation.start();
            ASSERT_TRUE(waitUntil([&] { return automation.finished(); }));
            EXPECT_GE(clock.elapsed(), 200);
            if (QByteArray(action).startsWith("expect")) {
                // The seconds reported for the expectation must also reach the full 0.2.
                EXPECT_GE(reported, 0.2);
            }
        }
    }
}

TEST_F(Automation, QuitClosesTheWindowAfterListing) {
    // The listing is printed before quit closes the window, and the bad click after quit neither
    // runs nor reports an error.
    ASSERT_TRUE(run({"quit", "click nothing"}, true));
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(out.contains("CloseButton button Close"));
    EXPECT_TRUE(err.isEmpty());
}

TEST(CommandLine, OptionsStandAnywhereAndTheRestKeepsItsPlace) {
    // Options may sit between positional arguments, and the value after --do stays whole despite
    // its space. "3" is positional because --traffic takes no value.
    const TCommandLine line = TCommandLine::parse(
        {"--headless", "ge", "--do", "click bLoadInstrument", "http://x", "--traffic", "3", "--list"});
    EXPECT_TRUE(line.error.isEmpty());
    EXPECT_EQ(line.positional, QStringList({"ge", "http://x", "3"}));
    EXPECT_TRUE(line.headless && line.traffic && line.list);
    EXPECT_EQ(line.actions, QStringList{"click bLoadInstrument"});
}

TEST(CommandLine, ScriptLinesJoinTheActionsInOrder) {
    QTemporaryFile script;
    ASSERT_TRUE(script.open());
    // Blank lines, whitespace-only lines and lines beginning with # after leading spaces are
    // dropped, and CR LF endings are stripped. Trailing spaces are kept, as in "set ePort 1 ", and
    // script lines take the option's place among the --do actions.
    script.write("# comment\r\nload Axis\r\n\n   \nset ePort 1 \r\n  # indented comment\nquit");
    script.close();
    const TCommandLine line =
        TCommandLine::parse({"--do", "wait 1", "--script", script.fileName(), "--do", "dump x"});
    EXPECT_EQ(line.actions, QStringList({"wait 1", "load Axis", "set ePort 1 ", "quit", "dump x"}));
}

TEST(CommandLine, ValuesFollowAnEqualsSignOrComeNext) {
    // Only the first = splits an option from its value, so the junit path is a=b.xml. Every
    // argument after "--" is positional, even one that looks like an option.
    const TCommandLine joined = TCommandLine::parse(
        {"--do=load Axis", "--control=8765", "--junit=a=b.xml", "-h", "--", "--headless", "-x"});
    EXPECT_EQ(joined.error, "");
    EXPECT_EQ(joined.actions, QStringList{"load Axis"});
    EXPECT_EQ(joined.controlPort, 8765);
    EXPECT_EQ(joined.junitPath, "a=b.xml");
    EXPECT_TRUE(joined.help);
    EXPECT_FALSE(joined.headless);
    EXPECT_EQ(joined.positional, QStringList({"--headless", "-x"}));

    // The first bad option is the one reported, even ahead of a missing value. --help or --version
    // anywhere leaves no error, despite an unknown option or a missing value.
    const struct {
        QStringList arguments;
        const char* error;
    } cases[] = {
        {{"--headless=1"}, "--headless takes no value"},
        {{"--control=x"}, "--control needs a port from 1 to 65535"},
        {{"--fast=3", "--do"}, "unknown option --fast"},
        {{"--bogus", "--version"}, ""},
        {{"--help", "--control"}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TCommandLine::parse(c.arguments).error, c.error) << c.arguments.join(' ').toStdString();
}

TEST(CommandLine, BadOptionsAreErrors) {
    EXPECT_EQ(TCommandLine::parse({"--fast"}).error, "unknown option --fast");
    EXPECT_EQ(TCommandLine::parse({"--do"}).error, "--do needs a value");
    EXPECT_TRUE(TCommandLine::parse({"--script", "/no/such/file"})
                    .error.startsWith("cannot read script /no/such/file"));
}

TEST_F(Automation, MaskedBoxesNeverShowTheirSecret) {
    // No output line may hold the new value or the original key; dump and listing print "(hidden)"
    // instead.
    ASSERT_TRUE(run({"load Axis", "set eKey 1234", "dump eKey"}, true));
    EXPECT_EQ(panel(0)->eKey->text(), "1234");
    for (const QString& line : out)
        EXPECT_FALSE(line.contains("1234") || line.contains("9753")) << line.toStdString();
    EXPECT_TRUE(out.contains("eKey: (hidden)"));
    EXPECT_TRUE(out.contains("Axis.eKey edit (hidden)"));
}

TEST(HeadlessPanels, TheStatusLineIsWrittenWhenReadInsteadOfOnATimer) {
    for (const bool headless : {false, true}) {
        SCOPED_TRACE(headless ? "headless" : "window");
        // Headless is set only while the frame is built. A windowed frame runs a timer for its
        // status line and a headless one runs none.
        TAppContext::setHeadless(headless);
        TInstrumentFrame frame("Axis");
        TAppContext::setHeadless(false);
        const QList<QTimer*> timers = frame.findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
        const bool ticking =
            std::any_of(timers.begin(), timers.end(), [](QTimer* t) { return t->isActive(); });
        EXPECT_EQ(ticking, !headless);

        // The server is owned by the frame, and port 0 lets the system choose a free port.
        auto* server = new TTcpServer(&frame);
        frame.watch(server);
        server->listenOn(0);
        const QString listening = QString("Listening on :%1 \u00b7 0 clients").arg(server->listeningPort());
        // Either way, reading the label gives the current listening text with the actual port and
        // zero clients.
        EXPECT_EQ(TControlDriver::text(frame.findChild<QLabel*>("lConnection")), QStringList{listening});
        server->deactivate();
    }
}
