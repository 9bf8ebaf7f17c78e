/*
 * Drives the main window through its own widgets, looked up by object name, to check what it
 * lists, loads, lays out, remembers and shows in its traffic pane. Before each test the MainForm
 * fixture points the settings at a temporary folder and the executable at a fixed path. It then
 * builds the window with a factory lambda that records every requested name and returns a bare
 * panel only for the names it is given. Loading always runs from list selection to the load button
 * to the factory. Traffic is read through paneLines, which flushes pending lines first. The
 * TWindowLayout tests call the planning and fitting functions with no window at all.
 */
#include "window/main_form.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <atomic>
#include <thread>

#include "app/frame_factory.h"
#include "core/instrument_frame.h"
#include "fake_client.h"
#include "lab/control_driver.h"
#include "platform/app_context.h"
#include "platform/clock.h"
#include "platform/event_bus.h"
#include "platform/tcp_server.h"
#include "recording_dialogs.h"
#include "temp_folder.h"
#include "wait_until.h"
#include "window/traffic_view.h"
#include "window/window_layout.h"

namespace {

// A main window whose panels are bare instrument frames for a few names, so the
// shell can be driven before any simulator exists.
class MainForm : public ::testing::Test {
protected:
    void SetUp() override {
        // The executable path selects the edition; with this one and no argument, nothing is
        // preselected at start, while the edition test below swaps in another path that makes the
        // window request a family at once.
        TAppContext::setExecutablePath("/opt/tessaly/tessaly");
        // Settings are redirected into this test's temporary folder, so the geometry one test
        // stores is read back only within that test.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.filePath("settings"));
    }

    // Every requested name is appended to requested, including unknown ones, and names outside
    // known return nullptr, which the window treats as an instrument without simulator. panelWidth
    // forces the layout: three panels of 690 do not fit side by side in a 993-wide window, two of
    // 300 do.
    std::unique_ptr<TMainForm> makeForm(QStringList known = {"Axis", "Cozy Baby", "GE Carescape B650"},
                                        int panelWidth = 690) {
        auto form = std::make_unique<TMainForm>(
            [this, known, panelWidth](const QString& name, QWidget* parent, QObject*) -> TInstrumentFrame* {
                requested << name;
                if (!known.contains(name)) return nullptr;
                auto* frame = new TInstrumentFrame(name);
                frame->resize(panelWidth, frame->height());
                return TFrameFactory::place(frame, parent);
            });
        return form;
    }

    // Selects by exact list text and then clicks load; a name missing from the list gives findText
    // -1, which clears the selection, so the click meets nothing selected.
    void load(TMainForm& form, const QString& name) {
        auto* list = form.findChild<QComboBox*>("cbInstrumentList");
        list->setCurrentIndex(list->findText(name));
        QTest::mouseClick(form.findChild<QPushButton*>("bLoadInstrument"), Qt::LeftButton);
    }

    // The flush comes first so that lines the panels posted are in the pane before it is read.
    QStringList paneLines(TMainForm& form) {
        form.flushTraffic();
        return form.trafficView().lines();
    }

    QStringList requested;
    TTempWorkingFolder folder;
};

}  // namespace

// At start the factory has not been called, nothing is selected, and the palette shows with its
// bold header above the list.
TEST_F(MainForm, StartsWithTheListAndNothingSelected) {
    auto form = makeForm();
    form->show();
    auto* list = form->findChild<QComboBox*>("cbInstrumentList");
    EXPECT_TRUE(form->windowTitle().startsWith("Tessaly 1.0.23 - VANTRIX"));
    // The 24 device families, then the two instruments that stand in for any device.
    EXPECT_EQ(list->count(), 26);
    EXPECT_EQ(list->itemText(23), "BBraun");
    EXPECT_EQ(list->itemText(24), "Recorder");
    EXPECT_EQ(list->itemText(25), "Replay");
    EXPECT_EQ(list->currentIndex(), -1);
    EXPECT_TRUE(form->findChild<QFrame*>("pPalette")->isVisible());
    for (const char* name :
         {"pMain", "lChooseInstrument", "pInstrumentList", "Memo1", "pBottom", "CloseButton"})
        EXPECT_NE(form->findChild<QWidget*>(name), nullptr) << name;
    auto* header = form->findChild<QLabel*>("lHeader");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->text(), "Tessaly");
    EXPECT_TRUE(header->font().bold());
    EXPECT_TRUE(header->isVisible());
    // The header must end within the palette's height, so it is not clipped at the palette's
    // bottom.
    EXPECT_LE(header->geometry().bottom(), form->findChild<QFrame*>("pPalette")->height());
    EXPECT_TRUE(requested.isEmpty());
}

// Clicking load while the index is still -1 gives exactly one dialog message and creates no panel.
TEST_F(MainForm, LoadWithNothingSelectedAsksForAnInstrument) {
    auto form = makeForm();
    form->show();
    QTest::mouseClick(form->findChild<QPushButton*>("bLoadInstrument"), Qt::LeftButton);
    EXPECT_EQ(TRecordingDialogs::instance().messages(), QStringList{"Select an instrument"});
    EXPECT_TRUE(form->panels().isEmpty());
}

// The first argument is matched against the start of the list entries regardless of case, selects
// entry 10 and loads it at start without a click; the palette hides once a panel is shown.
TEST_F(MainForm, FirstArgumentGeLoadsTheCarescapeAndHidesThePalette) {
    TAppContext::setArguments({"ge"});
    auto form = makeForm();
    form->show();
    EXPECT_EQ(requested, QStringList{"GE Carescape B650"});
    EXPECT_EQ(form->findChild<QComboBox*>("cbInstrumentList")->currentIndex(), 10);
    EXPECT_FALSE(form->findChild<QFrame*>("pPalette")->isVisible());
    ASSERT_EQ(form->panels().size(), 1);
    EXPECT_TRUE(form->panels().first()->isVisible());
}

// Another edition's path preselects a family this factory does not know: the factory is asked
// once, no panel appears, and lLoadMessage names the family in place of a dialog box.
TEST_F(MainForm, AnEditionWithoutSimulatorHidesThePaletteAndSaysSoWithoutABox) {
    TAppContext::setExecutablePath("/opt/quindral/tessaly");
    auto form = makeForm();
    form->show();
    EXPECT_EQ(requested, QStringList{"Terumo"});
    EXPECT_FALSE(form->findChild<QFrame*>("pPalette")->isVisible());
    EXPECT_TRUE(form->panels().isEmpty());
    auto* note = form->findChild<QLabel*>("lLoadMessage");
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().contains("Terumo"));
    EXPECT_TRUE(TRecordingDialogs::instance().messages().isEmpty());
    // With no panel loaded the window has not registered on the default event bus; the replay test
    // below shows that a loaded panel changes this.
    EXPECT_FALSE(TEventBus::GetDefault().IsRegistered(form.get()));
}

// An argument that begins no entry requests nothing and leaves the palette visible.
TEST_F(MainForm, AnArgumentThatMatchesNothingPreselectsNothing) {
    TAppContext::setArguments({"zzz"});
    auto form = makeForm();
    form->show();
    EXPECT_TRUE(requested.isEmpty());
    EXPECT_TRUE(form->findChild<QFrame*>("pPalette")->isVisible());
}

// The middle name is unknown, so it yields no panel and leaves no gap; the two panels keep load
// order and their object names drop the spaces.
TEST_F(MainForm, PanelsLoadSideBySideWithOneSubscription) {
    auto form = makeForm({"Axis", "Cozy Baby"}, 300);
    form->show();
    load(*form, "Axis");
    load(*form, "Terumo");
    load(*form, "Cozy Baby");
    const auto panels = form->panels();
    ASSERT_EQ(panels.size(), 2);
    // A short wait lets pending events place the panels before their positions are read.
    QTest::qWait(10);
    EXPECT_EQ(panels[0]->objectName(), "Axis");
    EXPECT_EQ(panels[1]->objectName(), "CozyBaby");
    // Each panel is 300 wide; right()+1 is the first column after the first panel, so the second
    // starts 2 pixels past it.
    EXPECT_EQ(panels[1]->x(), panels[0]->geometry().right() + 1 + 2);
    EXPECT_TRUE(form->findChild<QFrame*>("pPalette")->isVisible());

    // The fixed clock makes both the time column and the stamp that prefixes each message
    // deterministic.
    TFixedClock clock(QDateTime(QDate(2022, 9, 6), QTime(14, 5, 33)));
    // The arguments are the text, the direction (true gives RX), the wire bytes and an optional
    // peer; without a peer the line shows "-" in its place, and control characters appear by name.
    panels[0]->ScriviMemo("ABC\r", true, "ABC\r");
    panels[1]->ScriviMemo("X\r\n", false, "X\r\n", "127.0.0.1", 7500);
    EXPECT_EQ(paneLines(*form), QStringList({"RX: 14:05:33 Axis - 14.05.33 ABC[CR]",
                                             "TX: 14:05:33 CozyBaby 127.0.0.1:7500 14.05.33 X[CR][LF]"}));
}

// All 500 lines come from a thread other than the UI's and must reach the pane in the order they
// were posted.
TEST_F(MainForm, LinesPostedFromOtherThreadsArriveInOrderWithoutBlockingThem) {
    auto form = makeForm();
    form->show();
    load(*form, "Axis");
    TInstrumentFrame* panel = form->panels().first();
    std::thread poster([panel] {
        for (int i = 0; i < 500; ++i) panel->ScriviMemo(QString::number(i), true);
    });
    poster.join();  // never waited on the UI thread, which was not running meanwhile
    // Polls until all 500 lines are in the pane; each poll flushes first.
    ASSERT_TRUE(waitUntil([&] { return paneLines(*form).size() == 500; }));
    const QStringList lines = paneLines(*form);
    for (int i = 0; i < 500; ++i)
        EXPECT_TRUE(lines[i].endsWith(" " + QString::number(i))) << lines[i].toStdString();
}

TEST_F(MainForm, CloseButtonClosesTheWindow) {
    auto form = makeForm();
    form->show();
    QTest::mouseClick(form->findChild<QPushButton*>("CloseButton"), Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
}

// With the real catalog, a listed family that has no simulator yields no panel, and the load note
// names it.
TEST_F(MainForm, ProgramFactoryYieldsNoPanelForNamesWithoutSimulator) {
    TMainForm form(TFrameFactory::catalog());
    form.show();
    load(form, "Hamilton");
    EXPECT_TRUE(form.panels().isEmpty());
    EXPECT_TRUE(form.findChild<QLabel*>("lLoadMessage")->text().contains("Hamilton"));
}

// For a family without simulator the window offers a replay button, which is hidden while the
// selected family has a simulator. Each click loads a replay panel whose object name is the family
// plus a counter from the second one on, while InstrumentName keeps the plain family. The loop
// therefore expects the plain name first and the name with 2 second.
TEST_F(MainForm, AFamilyWithoutSimulatorOffersAReplayNamedAfterIt) {
    TMainForm form(TFrameFactory::catalog());
    form.show();
    auto* offer = form.findChild<QPushButton*>("bReplayRecording");
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->text(), QStringLiteral("Replay a recording\u2026"));
    load(form, "Axis");
    EXPECT_FALSE(offer->isVisible());
    for (const char* expected : {"Terumo", "Terumo2"}) {
        load(form, "Terumo");
        ASSERT_TRUE(offer->isVisible());
        QTest::mouseClick(offer, Qt::LeftButton);
        EXPECT_FALSE(offer->isVisible());
        EXPECT_FALSE(form.findChild<QLabel*>("lLoadMessage")->isVisible());
        EXPECT_EQ(form.panels().last()->objectName(), QLatin1String(expected));
        EXPECT_EQ(form.panels().last()->InstrumentName(), QLatin1String("Terumo"));
        EXPECT_NE(form.panels().last()->findChild<QWidget*>("rgRole"), nullptr);
    }
    // After a panel has loaded, the window is registered on the default event bus.
    EXPECT_TRUE(TEventBus::GetDefault().IsRegistered(&form));
}

namespace {

// A listening panel whose connections log every read, as the logging simulators do.
class TListeningPanel : public TInstrumentFrame {
public:
    // Port 0 lets the system pick a free port, read back with listeningPort. Each call of the
    // execute handler reads one character and logs it repeated 200 times, so a client that sent
    // 400 bytes keeps its connection busy logging. ended counts disconnects across all connections
    // and is held by reference, so the counter must outlive the panel.
    TListeningPanel(const QString& name, std::atomic<int>& ended) : TInstrumentFrame(name) {
        server.setDefaultPort(0);
        server.setOnExecute([this](TTcpConnection& connection) {
            const QChar c = connection.readChar();
            ScriviLog(QString(c).repeated(200), true);
        });
        server.setOnDisconnect([&ended](TTcpConnection&) { ++ended; });
        server.setActive(true);
    }
    TTcpServer server{this};
};

}  // namespace

// Fifty clients connect to a single panel and half of them are sending. Closing and destroying the
// window must take under a second, end all 50 connections through the disconnect handler, and
// release the port.
TEST(MainFormClosing, EndsEveryConnectionOfEveryPanelPromptly) {
    TTempWorkingFolder folder;
    std::atomic<int> ended{0};
    auto form = std::make_unique<TMainForm>([&ended](const QString& name, QWidget* parent, QObject*) {
        return TFrameFactory::place(new TListeningPanel(name, ended), parent);
    });
    form->show();
    auto* list = form->findChild<QComboBox*>("cbInstrumentList");
    list->setCurrentIndex(list->findText("Axis"));
    QTest::mouseClick(form->findChild<QPushButton*>("bLoadInstrument"), Qt::LeftButton);
    // The cast holds because this factory builds only TListeningPanel frames.
    auto* panel = static_cast<TListeningPanel*>(form->panels().first());
    const quint16 port = panel->server.listeningPort();

    std::vector<std::unique_ptr<TFakeClient>> clients;
    for (int i = 0; i < 50; ++i) {
        clients.push_back(std::make_unique<TFakeClient>());
        ASSERT_TRUE(clients.back()->connectTo(port));
    }
    // Some connections are busy writing the log while the window closes.
    for (int i = 0; i < 50; i += 2) clients[i]->send(QByteArray(400, 'x'));
    // Waits until the server has all 50 connections, so that every one of them exists when the
    // timed close begins.
    ASSERT_TRUE(waitUntil([&] { return panel->server.connectionCount() == 50; }));

    QElapsedTimer timer;
    timer.start();
    form->close();
    // reset destroys the window and its panels, so the timer covers both close and destruction.
    form.reset();
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(ended, 50);

    // Binding a new server to the same port without an exception shows that the listening socket
    // was released.
    TTcpServer again;
    again.setDefaultPort(port);
    EXPECT_NO_THROW(again.setActive(true));
}

// In a 993-wide window, three panels of 690 fall back to tabs. Clicking in the order 2, 0, 1
// covers moves both forward and back. Each click must leave only the chosen panel visible, with
// its left edge inside the scrolled viewport.
TEST_F(MainForm, TheTabsBringEachOfThreePanelsIntoView) {
    auto form = makeForm();
    form->resize(993, 728);
    form->show();
    for (const char* name : {"Axis", "Cozy Baby", "GE Carescape B650"}) load(*form, name);
    auto* tabs = form->findChild<QTabBar*>("tbPanels");
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_TRUE(tabs->isVisible());
    auto* area = form->findChild<QScrollArea*>("sbInstrumentArea");
    for (int i : {2, 0, 1}) {
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
        const TInstrumentFrame* panel = form->panels().at(i);
        // Three do not fit this screen side by side: the others wait behind their tabs.
        const auto onlyThis = [&] {
            const auto all = form->panels();
            return std::all_of(all.begin(), all.end(), [&](const TInstrumentFrame* other) {
                return other->isVisible() == (other == panel);
            });
        };
        ASSERT_TRUE(waitUntil(onlyThis)) << i;
        // x is measured in the area's content, so subtracting the horizontal scroll value gives
        // the position within the viewport.
        const int left = panel->x() - area->horizontalScrollBar()->value();
        EXPECT_GE(left, 0) << i;
        EXPECT_LT(left, area->viewport()->width()) << i;
    }
    // A panel behind its tab keeps its buttons within the automation's reach.
    QPushButton* hiddenButton = new QPushButton("b", form->panels().at(2));
    bool clicked = false;
    QObject::connect(hiddenButton, &QPushButton::clicked, [&] { clicked = true; });
    TControlDriver::click(hiddenButton);
    EXPECT_TRUE(clicked);
}

// Every panel except one gets a server on 5020. The second panel on 5020 warns with the first
// one's object name and instrument name; the first panel and the one on a different port stay
// quiet.
TEST_F(MainForm, APanelWhoseDefaultPortIsTakenByAnotherSaysSo) {
    auto form = std::make_unique<TMainForm>([](const QString& name, QWidget* parent, QObject*) {
        auto* frame = new TInstrumentFrame(name);
        (new TTcpServer(frame))->setDefaultPort(name == "Dedalus Ormaweb" ? 2023 : 5020);
        return TFrameFactory::place(frame, parent);
    });
    form->show();
    load(*form, "Tetronik Oscar");
    load(*form, "Axis");
    load(*form, "Dedalus Ormaweb");
    const auto panels = form->panels();
    ASSERT_EQ(panels.size(), 3);
    EXPECT_EQ(panels[0]->findChild<QLabel*>("lConnection")->text(), "");
    EXPECT_EQ(panels[1]->findChild<QLabel*>("lConnection")->text(),
              "Warning: port 5020 is also the port of TetronikOscar (Tetronik Oscar)");
    EXPECT_EQ(panels[2]->findChild<QLabel*>("lConnection")->text(), "");
    // The warning goes with the panel it named.
    delete panels[0];
    EXPECT_EQ(panels[1]->findChild<QLabel*>("lConnection")->text(), "");
}

// Closing the first window stores its geometry in the temporary settings; a second window built by
// the same fixture reads it back.
TEST_F(MainForm, TheWindowRemembersItsGeometry) {
    {
        auto form = makeForm();
        form->show();
        form->setGeometry(40, 50, 700, 500);
        form->close();
    }
    auto form = makeForm();
    form->show();
    EXPECT_EQ(form->size(), QSize(700, 500));
}

// A label placed at y 900 in the panel's sbScroll must make that widget grow once the panel is
// enabled. The overflow is then scrolled by the window's instrument area, and the panel itself
// contains no scroll area.
TEST_F(MainForm, AnEnabledPanelShowsWholeAndOnlyTheInstrumentAreaScrolls) {
    auto form = makeForm();
    form->resize(993, 728);
    form->show();
    load(*form, "Axis");
    TInstrumentFrame* panel = form->panels().first();
    auto* far = new QLabel("far", panel->findChild<QWidget*>("sbScroll"));
    far->setGeometry(600, 900, 40, 20);
    QTest::mouseClick(panel->findChild<QCheckBox*>("cbEnabled"), Qt::LeftButton);
    auto* area = form->findChild<QScrollArea*>("sbInstrumentArea");
    EXPECT_TRUE(waitUntil([&] {
        return panel->findChild<QWidget*>("sbScroll")->height() >= 908 &&
               area->verticalScrollBar()->isVisible();
    }));
    EXPECT_TRUE(panel->findChildren<QScrollArea*>().isEmpty());
}

TEST_F(MainForm, PickingByTextLoadsAsTypingDoes) {
    const struct {
        const char* text;
        QString loaded;
    } cases[] = {{"Axis", "Axis"}, {"  cozy BABY ", "CozyBaby"}, {"Axi", ""}, {"", ""}};
    for (const auto& c : cases) {
        auto form = makeForm();
        form->show();
        TControlDriver::set(form->findChild<QComboBox*>("cbInstrumentList"), c.text);
        TControlDriver::click(form->findChild<QPushButton*>("bLoadInstrument"));
        const auto panels = form->panels();
        EXPECT_EQ(panels.isEmpty() ? QString() : panels.first()->objectName(), c.loaded) << c.text;
        EXPECT_EQ(TRecordingDialogs::instance().messages().size(), c.loaded.isEmpty() ? 1 : 0) << c.text;
        TRecordingDialogs::instance().clear();
    }
}

// With nothing stored, the first show is maximized. The stored geometry is then twice the screen's
// size and mostly off-screen. The next window must still lie within the available area, both
// before and after a load that can enlarge it, with the close button visible.
TEST_F(MainForm, TheWindowStaysOnTheScreenWhateverItRemembers) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    {
        auto form = makeForm();
        form->show();
        EXPECT_TRUE(form->isMaximized());
        form->showNormal();
        form->setGeometry(available.right() - 100, available.bottom() - 50, available.width() * 2,
                          available.height() * 2);
        form->close();
    }
    auto form = makeForm();
    form->show();
    EXPECT_TRUE(available.contains(form->frameGeometry()));
    load(*form, "Axis");
    EXPECT_TRUE(available.contains(form->frameGeometry()));
    EXPECT_TRUE(form->findChild<QPushButton*>("CloseButton")->isVisible());
}

// In a 700 by 500 window, a label at y 600 makes the area scroll and leaves the faults pane out of
// view at first; clicking bFaults must bring it into the viewport.
TEST_F(MainForm, OpenedFaultsScrollIntoView) {
    auto form = makeForm();
    form->showNormal();
    form->resize(700, 500);
    load(*form, "Axis");
    TInstrumentFrame* panel = form->panels().first();
    panel->faults();
    auto* far = new QLabel("far", panel->findChild<QWidget*>("sbScroll"));
    far->setGeometry(10, 600, 40, 20);
    QTest::mouseClick(panel->findChild<QCheckBox*>("cbEnabled"), Qt::LeftButton);
    auto* area = form->findChild<QScrollArea*>("sbInstrumentArea");
    auto* faults = panel->findChild<QWidget*>("pFaults");
    const auto shown = [&] {
        // The pane's rectangle in viewport coordinates; it counts as shown when it is visible and
        // overlaps the viewport at all.
        const QRect inView(faults->mapTo(area->viewport(), QPoint(0, 0)), faults->size());
        return faults->isVisible() && area->viewport()->rect().intersects(inView);
    };
    ASSERT_TRUE(waitUntil([&] { return area->verticalScrollBar()->isVisible(); }));
    EXPECT_FALSE(shown());
    panel->findChild<QToolButton*>("bFaults")->click();
    EXPECT_TRUE(waitUntil(shown));
}

// Chrome is 20 wide and 4 high, and 300 is passed as the traffic's rows. In the first case 790 is
// the 770 panel plus the 20 of chrome; in the second, 604 is the taller 600 panel plus the 4 of
// chrome. In the last, 700 is the 1000 room less 300. In the small-screen case, 400 is 600 less a
// third of 600, and in the tabbed case, 467 is two thirds of 700, rounded.
TEST(WindowLayout, TrafficBesideWhenItKeepsItsWidthTabsWhenPanelsDoNotFit) {
    const QSize chrome(20, 4);
    const struct {
        QSize room;
        QList<QSize> panels;
        bool beside, tabs;
        int area;
    } cases[] = {
        // One panel on a wide screen: the traffic takes the width beside it.
        {{1900, 1000}, {{770, 760}}, true, false, 790},
        // Two side by side, traffic under them with what the panels leave.
        {{1900, 1000}, {{770, 500}, {770, 600}}, false, false, 604},
        // Panels taller than the room: the traffic keeps its 300.
        {{1900, 1000}, {{770, 900}, {770, 600}}, false, false, 700},
        // Too wide for the row: one at a time.
        {{1300, 700}, {{690, 500}, {690, 400}}, false, true, 467},
        // One at a time on a wide screen: the traffic takes the width beside the one shown.
        {{1900, 1000}, {{690, 500}, {770, 400}, {690, 400}}, true, true, 790},
        // A small screen: the traffic gives up its rows down to a third.
        {{1300, 600}, {{690, 700}}, false, false, 400},
        // Nothing loaded: the traffic keeps its rows.
        {{1300, 1000}, {}, false, false, 700},
    };
    for (const auto& c : cases) {
        const TWindowLayout::TPlan plan = TWindowLayout::plan(c.room, c.panels, chrome, 300);
        EXPECT_EQ(plan.beside, c.beside) << c.panels.size() << " " << c.room.height();
        EXPECT_EQ(plan.tabs, c.tabs) << c.panels.size() << " " << c.room.height();
        EXPECT_EQ(plan.area, c.area) << c.panels.size() << " " << c.room.height();
    }
}

// The screen's right edge is at 1366 and its bottom at 30+738=768. A frame at 900 wide 800 is
// moved to x 566, and one at 500 tall 600 to y 168. A frame taller than 738 moves to y 30 and is
// cut to 738. A frame larger in both directions becomes the screen itself.
TEST(WindowLayout, AFrameIsMovedThenShrunkOntoTheFreeArea) {
    const QRect screen(0, 30, 1366, 738);
    EXPECT_EQ(TWindowLayout::fitted({100, 100, 800, 600}, screen), QRect(100, 100, 800, 600));
    EXPECT_EQ(TWindowLayout::fitted({900, 500, 800, 600}, screen), QRect(566, 168, 800, 600));
    EXPECT_EQ(TWindowLayout::fitted({-50, 0, 993, 746}, screen), QRect(0, 30, 993, 738));
    EXPECT_EQ(TWindowLayout::fitted({10, 40, 3000, 2000}, screen), screen);
}

// Panels loaded while pArea is hidden get their tabs only when it shows. After the middle panel is
// deleted, the third keeps its suffix 3, since the counter is not reused, and the newest panel's
// tab is current.
TEST_F(MainForm, PanelsLoadedBehindTheHiddenAreaGetTheirTabsWhenItShows) {
    auto form = makeForm({"Axis"}, 300);
    form->show();
    // As an inventory's load hides it.
    auto* area = form->findChild<QWidget*>("pArea");
    area->hide();
    for (int i = 0; i < 3; ++i) load(*form, "Axis");
    delete form->panels().at(1);
    ASSERT_EQ(form->panels().size(), 2);
    EXPECT_EQ(form->newestPanel(), form->panels().at(1));
    area->show();
    auto* tabs = form->findChild<QTabBar*>("tbPanels");
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "Axis");
    EXPECT_EQ(tabs->tabText(1), "Axis3");
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(form->newestPanel(), form->panels().at(1));
}

TEST_F(MainForm, ATabReadsAsTheAutomationNamesItsPanel) {
    auto form = makeForm({"Axis"}, 300);
    form->show();
    load(*form, "Axis");
    load(*form, "Axis");
    auto* tabs = form->findChild<QTabBar*>("tbPanels");
    // The second panel of the same name gets suffix 2; the wait allows the tab to be added after
    // the load.
    EXPECT_TRUE(waitUntil([&] { return tabs->count() == 2 && tabs->tabText(1) == "Axis2"; }));
    EXPECT_EQ(tabs->tabText(0), "Axis");
    // A name given later, as an inventory gives it, and a tab that goes with its panel.
    form->panels().at(1)->setDeviceName("Bed12");
    EXPECT_EQ(tabs->tabText(1), "Bed12");
    const int wide = tabs->tabRect(1).width();
    form->panels().at(1)->setDeviceName("Bed12 of the east wing");
    // setDeviceName replaces the tab's text, and the tab widens to fit a longer name; deleting a
    // panel removes its tab.
    EXPECT_GT(tabs->tabRect(1).width(), wide);
    delete form->panels().at(0);
    ASSERT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->tabText(0), "Bed12 of the east wing");
}
