/*
 * Tests the traffic pane of the main window: a model that keeps lines up to a cap, filters by
 * instrument, direction, text and expression, a delegate that prepares each cell, a detail pane
 * with a hex dump, and saving. The TrafficView fixture loads three bare panels, feeds them through
 * ScriviMemo and ScriviFault, and reads back after flushTraffic; the fixed clock makes every time
 * and stamp equal. TrafficDetailOfRealPanels instead starts catalog panels on system-chosen ports
 * and sends bytes over loopback, then compares the detail with what was sent.
 */
#include "window/traffic_view.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <thread>
#include <vector>

#include "app/frame_factory.h"
#include "core/instrument_frame.h"
#include "fake_client.h"
#include "lab/control_driver.h"
#include "platform/app_context.h"
#include "platform/clock.h"
#include "platform/tcp_server.h"
#include "temp_folder.h"
#include "wait_until.h"
#include "window/hex_dump.h"
#include "window/main_form.h"
#include "window/traffic_delegate.h"
#include "window/traffic_filter.h"

namespace {

// The delegate's preparation of a cell, as painting sees it.
class TDelegateProbe : public TTrafficDelegate {
public:
    using TTrafficDelegate::initStyleOption;
};

// Load order, so panel(i) and kInstruments[i] refer to the same instrument.
const QStringList kInstruments{"Axis", "Cozy Baby", "GE Carescape B650"};

// The main window with bare panels, its traffic pane fed through the event bus
// as the simulators feed it.
class TrafficView : public ::testing::Test {
protected:
    // Settings are redirected before the window is built, since the window reads its settings, the
    // traffic cap among them, on construction.
    void SetUp() override {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.filePath("settings"));
        TAppContext::setExecutablePath("/opt/tessaly/tessaly");
        form = std::make_unique<TMainForm>([](const QString& name, QWidget* parent, QObject*) {
            return TFrameFactory::place(new TInstrumentFrame(name), parent);
        });
        form->show();
        auto* list = form->findChild<QComboBox*>("cbInstrumentList");
        for (const QString& name : kInstruments) {
            list->setCurrentIndex(list->findText(name));
            QTest::mouseClick(form->findChild<QPushButton*>("bLoadInstrument"), Qt::LeftButton);
        }
    }

    TInstrumentFrame* panel(int i) const { return form->panels().at(i); }
    // A message of panel i that went over the wire as its text's bytes.
    void say(int i, const QString& aText, bool aRx) const {
        // The Latin-1 encoding of the text is passed as the wire bytes, so the detail pane has
        // bytes to dump.
        panel(i)->ScriviMemo(aText, aRx, aText.toLatin1());
    }
    TTrafficView& view() const { return form->trafficView(); }
    TTrafficModel& model() const { return view().model(); }
    // Flushes, then returns only the lines that pass the current filters.
    QStringList shown() {
        form->flushTraffic();
        return view().shownLines();
    }
    template <class T>
    T* control(const char* name) const {
        return form->findChild<T*>(QLatin1String(name));
    }

    TTempWorkingFolder folder;
    TFixedClock clock{QDateTime(QDate(2022, 9, 6), QTime(14, 5, 33))};
    // Declared last, the window is destroyed first, while the clock and folder still exist.
    std::unique_ptr<TMainForm> form;
};

}  // namespace

// One thread per panel posts 300 lines, alternating received and sent. Rows from different panels
// may interleave, so a counter per instrument checks that each panel's lines kept their own order,
// 900 rows in all.
TEST_F(TrafficView, LinesFromSeveralThreadsKeepEachThreadsOrderInTheirColumns) {
    std::vector<std::thread> posters;
    for (TInstrumentFrame* poster : form->panels())
        posters.emplace_back([poster] {
            for (int i = 0; i < 300; ++i) {
                const QString text = QString::number(i) + "\r\n";
                poster->ScriviMemo(text, i % 2 == 0, text.toLatin1());
            }
        });
    for (std::thread& poster : posters) poster.join();
    ASSERT_TRUE(waitUntil([&] { return shown().size() == 900; }));

    QList<int> next(3, 0);
    for (int row = 0; row < model().rowCount(); ++row) {
        auto cell = [&](int column) { return model().data(model().index(row, column)).toString(); };
        // The instrument column holds the listed name with its spaces, unlike the device column,
        // so its index in kInstruments selects the counter.
        const int p = static_cast<int>(kInstruments.indexOf(cell(TTrafficModel::ctInstrument)));
        ASSERT_GE(p, 0) << cell(TTrafficModel::ctInstrument).toStdString();
        const int i = next[p]++;
        EXPECT_EQ(cell(TTrafficModel::ctTime), "14:05:33");
        EXPECT_EQ(cell(TTrafficModel::ctDirection), i % 2 == 0 ? "RX" : "TX");
        EXPECT_EQ(cell(TTrafficModel::ctMessage), "14.05.33 " + QString::number(i) + "[CR][LF]");
    }
    EXPECT_EQ(next, QList<int>({300, 300, 300}));
    // RX and TX in two colours; the threads interleave, so look the rows up by direction.
    auto colourOf = [&](const QString& direction) {
        for (int row = 0; row < model().rowCount(); ++row)
            if (model().data(model().index(row, TTrafficModel::ctDirection)).toString() == direction)
                return model().data(model().index(row, 0), Qt::ForegroundRole);
        return QVariant();
    };
    EXPECT_NE(colourOf("RX"), colourOf("TX"));
}

// A fault line takes a colour different from the messages on both sides of it, although it reads
// as TX like them.
TEST_F(TrafficView, ALineAFaultWroteStandsOutFromTheMessages) {
    say(0, "reply", false);
    panel(0)->ScriviFault("fault: reset", {});
    // The mark is the panel's word, not the text's.
    say(0, "fault: in a message", false);
    ASSERT_TRUE(waitUntil([&] { return shown().size() == 3; }));
    auto colour = [&](int row) { return model().data(model().index(row, 0), Qt::ForegroundRole); };
    EXPECT_NE(colour(1), colour(0));
    EXPECT_NE(colour(1), colour(2));
    EXPECT_EQ(shown().at(1), "TX: 14:05:33 Axis - 14.05.33 fault: reset");
}

// The program's own notes are no message of the device: a direction, a colour and a face of their own.
TEST_F(TrafficView, ANoteHasItsOwnDirectionAndIsDrawnApartFromRxAndTx) {
    say(0, "status?", true);
    say(0, "<Pump/>", false);
    // Empty wire bytes with a peer produce a Note line that still shows the peer.
    panel(0)->ScriviMemo("no recorded answer", true, {}, "127.0.0.1", 40000);
    ASSERT_EQ(shown(),
              QStringList({"RX: 14:05:33 Axis - 14.05.33 status?", "TX: 14:05:33 Axis - 14.05.33 <Pump/>",
                           "Note: 14:05:33 Axis 127.0.0.1:40000 14.05.33 no recorded answer"}));
    auto* table = control<QTableView>("tvTraffic");
    TDelegateProbe probe;
    QList<QVariant> colours;
    QList<bool> italic;
    // The delegate prepares each message cell as painting would; only the Note row comes out
    // italic.
    for (int row = 0; row < 3; ++row) {
        const QModelIndex cell = table->model()->index(row, TTrafficModel::ctMessage);
        colours << cell.data(Qt::ForegroundRole);
        QStyleOptionViewItem option;
        option.initFrom(table);
        option.rect = QRect(0, 0, 400, 20);
        probe.initStyleOption(&option, cell);
        italic << option.font.italic();
    }
    EXPECT_EQ(table->model()->index(2, TTrafficModel::ctDirection).data().toString(), "Note");
    EXPECT_NE(colours[2], colours[0]);
    EXPECT_NE(colours[2], colours[1]);
    EXPECT_EQ(italic, QList<bool>({false, false, true}));

    auto* direction = control<QComboBox>("cbTrafficDirection");
    const struct {
        const char* choice;
        QStringList directions;
    } cases[] = {{"RX", {"RX"}}, {"TX", {"TX"}}, {"Note", {"Note"}}, {"RX and TX", {"RX", "TX", "Note"}}};
    // Each direction choice shows only its own lines, while "RX and TX" shows every line, notes
    // included.
    for (const auto& c : cases) {
        direction->setCurrentIndex(direction->findText(c.choice));
        QStringList directions;
        for (const QString& line : shown()) directions << line.section(':', 0, 0);
        EXPECT_EQ(directions, c.directions) << c.choice;
    }
}

TEST_F(TrafficView, DelShowsByItsNameAsTheOtherControlBytesDo) {
    // Byte 0x7F appears as [DEL], and the text filter matches that shown form rather than the raw
    // byte.
    say(0, QString("a") + QChar(0x7F) + "b\r", true);
    EXPECT_EQ(shown(), QStringList{"RX: 14:05:33 Axis - 14.05.33 a[DEL]b[CR]"});
    EXPECT_EQ(model().data(model().index(0, TTrafficModel::ctMessage)).toString(), "14.05.33 a[DEL]b[CR]");
    control<QLineEdit>("eTrafficFilter")->setText("a[DEL]b");
    EXPECT_EQ(shown().size(), 1);
}

TEST_F(TrafficView, FilterByInstrumentDirectionTextAndExpression) {
    // Four lines from three panels are narrowed by instrument, then by direction; index 0 in each
    // combo shows all.
    say(0, "ADT^A01 bed 1", true);
    say(0, "ACK bed 1", false);
    say(1, "ADT^A01 bed 2", true);
    say(2, "alarm bed 12\r", false);
    ASSERT_EQ(shown().size(), 4);

    auto* instrument = control<QComboBox>("cbTrafficInstrument");
    auto* direction = control<QComboBox>("cbTrafficDirection");
    auto* text = control<QLineEdit>("eTrafficFilter");
    auto* expression = control<QCheckBox>("cbTrafficRegex");
    instrument->setCurrentIndex(instrument->findText("Axis"));
    EXPECT_EQ(shown(), QStringList({"RX: 14:05:33 Axis - 14.05.33 ADT^A01 bed 1",
                                    "TX: 14:05:33 Axis - 14.05.33 ACK bed 1"}));
    direction->setCurrentIndex(direction->findText("TX"));
    EXPECT_EQ(shown(), QStringList({"TX: 14:05:33 Axis - 14.05.33 ACK bed 1"}));
    instrument->setCurrentIndex(0);
    direction->setCurrentIndex(0);
    // The plain text filter ignores case and matches the shown [CR].
    text->setText("adt");
    EXPECT_EQ(shown().size(), 2);
    text->setText("12[CR]");
    EXPECT_EQ(shown(), QStringList({"TX: 14:05:33 GECarescapeB650 - 14.05.33 alarm bed 12[CR]"}));
    QTest::mouseClick(expression, Qt::LeftButton);
    // With expressions on, "bed \d$" keeps the three lines that end in a single digit. An invalid
    // expression keeps all four, and the unfiltered lines are unaffected.
    text->setText("bed \\d$");
    EXPECT_EQ(shown().size(), 3);
    text->setText("bed (");
    EXPECT_EQ(shown().size(), 4) << "an invalid expression filters nothing";
    EXPECT_EQ(view().lines().size(), 4);
}

TEST_F(TrafficView, ClearEmptiesThePaneAndLaterLinesStillCome) {
    say(0, "one", true);
    ASSERT_EQ(shown().size(), 1);
    // Clearing empties the stored lines, not only the filtered view, and lines posted afterwards
    // still arrive.
    QTest::mouseClick(control<QPushButton>("bClearTraffic"), Qt::LeftButton);
    EXPECT_TRUE(view().lines().isEmpty());
    say(1, "two", false);
    EXPECT_EQ(shown(), QStringList{"TX: 14:05:33 CozyBaby - 14.05.33 two"});
}

TEST_F(TrafficView, TheCapKeepsTheNewestLines) {
    // The default cap is 100000. Appending 100001 entries in two batches drops entry 0, so row 0
    // holds "1"; lowering the cap to 10 keeps the newest ten, 99991 to 100000.
    EXPECT_EQ(model().capacity(), 100000);
    QList<TTrafficEntry> entries;
    for (int i = 0; i < 100001; ++i) entries << TTrafficEntry{"14:05:33", "Axis", true, QString::number(i)};
    view().append(entries.mid(0, 60000));
    view().append(entries.mid(60000));
    ASSERT_EQ(model().rowCount(), 100000);
    EXPECT_EQ(model().entry(0).text, "1");
    EXPECT_EQ(model().entry(99999).text, "100000");

    model().setCapacity(10);
    EXPECT_EQ(model().rowCount(), 10);
    EXPECT_EQ(model().entry(0).text, "99991");
}

TEST_F(TrafficView, TheCapComesFromTheSettings) {
    // The cap is read from Traffic/MaxLines when a window is built, so a window made after writing
    // 3 there has a cap of 3.
    QSettings(QSettings::IniFormat, QSettings::UserScope, "Tessaly", "Tessaly")
        .setValue("Traffic/MaxLines", 3);
    TMainForm other(TFrameFactory::catalog());
    EXPECT_EQ(other.trafficView().model().capacity(), 3);
}

TEST_F(TrafficView, SaveAndDumpGiveThePaneLinesByteForByte) {
    // Control bytes appear by name, and an empty message still gives a line ending in the stamp
    // and a space.
    say(0, "MSH|^~\\&|X\rPID|1\r\x1c\r", true);
    say(1, QString("caf\u00e9 \x01\x02") + QChar(0) + "end", false);
    say(2, "", true);
    const QStringList expected{"RX: 14:05:33 Axis - 14.05.33 MSH|^~\\&|X[CR]PID|1[CR][FS][CR]",
                               "TX: 14:05:33 CozyBaby - 14.05.33 caf\u00e9 [SOH][STX][NUL]end",
                               "RX: 14:05:33 GECarescapeB650 - 14.05.33 "};
    ASSERT_EQ(shown(), expected);

    const QString path = folder.filePath("traffic.txt");
    // saveTo writes the same lines as UTF-8, each followed by a newline; TControlDriver reads the
    // pane as those lines and reports Memo1 as a memo.
    view().saveTo(path);
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), (expected.join('\n') + '\n').toUtf8());
    EXPECT_EQ(TControlDriver::text(&view()), expected);
    EXPECT_EQ(TControlDriver::kind(form->findChild<QWidget*>("Memo1")), "memo");
}

TEST_F(TrafficView, ALongLineIsKeptAsItsHeadAndLengthInTheCellTheDetailAndTheSavedText) {
    // The message is 4194304 characters plus a carriage return. The cell keeps a head under 64 KiB
    // followed by the total: 4194304 plus 1 plus the 9 characters of the "14.05.33 " stamp gives
    // 4194314.
    const QString big = QString(4 * 1024 * 1024, 'x') + "\r";
    panel(0)->ScriviMemo(big, true, big.toLatin1());
    ASSERT_EQ(shown().size(), 1);
    const QString cell = model().data(model().index(0, TTrafficModel::ctMessage)).toString();
    EXPECT_TRUE(cell.startsWith("14.05.33 xxx"));
    EXPECT_LT(cell.size(), 64 * 1024 + 100);
    EXPECT_TRUE(cell.endsWith("(4194314 characters in all)")) << cell.right(60).toStdString();
    // The model stays under 200 KiB, and under 300 KiB even after the detail has been built, so it
    // stores what it shows rather than the whole message.
    EXPECT_LT(model().bytes(), 200 * 1024) << "the pane keeps what it shows, not the whole message";

    const QString line = "RX: 14:05:33 Axis - " + cell;
    auto* table = control<QTableView>("tvTraffic");
    table->selectRow(0);
    const QString detail = control<QPlainTextEdit>("mTrafficDetail")->toPlainText();
    // The detail opens with the full line head, then gives the byte count, 4194305, and a dump
    // whose last row at 0000fff0 ends the first 65536 bytes, followed by the whole count.
    EXPECT_TRUE(detail.startsWith("RX: 14:05:33 Axis - 14.05.33 " + big.left(100)));
    EXPECT_TRUE(QString(detail).remove('\n').contains("(4194314 characters in all)"));
    EXPECT_TRUE(
        detail.contains("\n\n4194305 bytes\n"
                        "00000000  78 78 78 78 78 78 78 78 78 78 78 78 78 78 78 78  |xxxxxxxxxxxxxxxx|\n"));
    EXPECT_TRUE(
        detail.endsWith("\n0000fff0  78 78 78 78 78 78 78 78 78 78 78 78 78 78 78 78  |xxxxxxxxxxxxxxxx|\n"
                        "\u2026 4194305 bytes in all"));
    EXPECT_LT(model().bytes(), 300 * 1024) << "the pane keeps the bytes it shows, not the whole message";

    view().saveTo(folder.filePath("big.txt"));
    QFile saved(folder.filePath("big.txt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Both the saved text and the selected text are the line as its cell shows it, head and count,
    // not the full message.
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), line + '\n');
    EXPECT_EQ(view().selectedText(), line);
}

TEST_F(TrafficView, ColumnsFitTheirTextsTheMessageTakesTheRestAndTheDetailShowsSixteenBytesARow) {
    // A frame outside the window with the longest instrument name, and another with a peer, also
    // post lines, so the columns must fit their texts.
    TInstrumentFrame longest("Mindray eGateway Alarm Channel");
    longest.ScriviMemo("ACK", true, "ACK");
    TInstrumentFrame pump("BD Alaris Infusion Pump");
    pump.ScriviMemo("status?", true, "status?", "127.0.0.1", 40000);
    panel(0)->ScriviMemo("status?", false, "status?");
    ASSERT_EQ(shown().size(), 3);
    form->showNormal();
    form->resize(1366, 700);
    QCoreApplication::processEvents();

    auto* table = control<QTableView>("tvTraffic");
    const QFontMetrics metrics(table->font());
    auto width = [table](int column) { return table->columnWidth(column); };
    EXPECT_GT(width(TTrafficModel::ctInstrument),
              metrics.horizontalAdvance("Mindray eGateway Alarm Channel"));
    EXPECT_GT(width(TTrafficModel::ctTime), metrics.horizontalAdvance("00:00:00"));
    EXPECT_GT(width(TTrafficModel::ctDevice), metrics.horizontalAdvance("BDAlarisInfusionPump"));
    EXPECT_GT(width(TTrafficModel::ctPeer), metrics.horizontalAdvance("127.0.0.1:65535"));
    int sum = 0;
    // Every column is at least as wide as its header's hint, and the widths add up to exactly the
    // viewport's width, the message column taking what is left.
    for (int column = 0; column < TTrafficModel::ctCount; ++column) {
        EXPECT_GE(width(column), table->horizontalHeader()->sectionSizeHint(column)) << "header " << column;
        sum += width(column);
    }
    EXPECT_LT(width(TTrafficModel::ctDirection), 3 * metrics.horizontalAdvance("Note"));
    EXPECT_EQ(sum, table->viewport()->width());

    auto* detail = control<QPlainTextEdit>("mTrafficDetail");
    table->selectRow(2);
    // Row 2 is the panel's "status?", so the detail's last line is the single dump row of its
    // seven bytes.
    const QString dumpLine = detail->toPlainText().section('\n', -1);
    ASSERT_TRUE(dumpLine.startsWith("00000000  73 74 61")) << dumpLine.toStdString();
    // A dump row is 10 characters of offset and gap, 3 per byte for 16 bytes, 2 before the bar, 16
    // characters and a closing bar, 77 in all; the detail's viewport must be wide enough to hold
    // it.
    EXPECT_GE(detail->viewport()->width(),
              QFontMetrics(detail->font()).horizontalAdvance(QString(10 + 3 * 16 + 2 + 16 + 1, '0')))
        << "a row of 16 bytes shows whole";
    auto* split = form->findChild<QSplitter*>("spTrafficDetail");
    ASSERT_NE(split, nullptr);
    const int whole = split->sizes().at(0) + split->sizes().at(1);
    // The splitter between the table and the detail accepts a 400-pixel detail.
    split->setSizes({whole - 400, 400});
    EXPECT_EQ(split->sizes().at(1), 400) << "the detail pane can be resized";
}

TEST(HexDump, SixteenBytesALineWithTheirCharactersAndACutWithTheFullCount) {
    // Prints up to the limit, 16 bytes to a row, padding a short row so that its bar column lines
    // up, with bytes 00 and FF shown as dots.
    EXPECT_EQ(THexDump::dump(QByteArray("AB\0\xff", 4), 100),
              "00000000  41 42 00 FF                                      |AB..|");
    const QByteArray twenty(20, 'a');
    // With 20 bytes and a limit of 16, one row is printed and a closing line gives the full 20; a
    // third argument supplies the count when the bytes are only a kept head.
    EXPECT_EQ(THexDump::dump(twenty, 16),
              "00000000  61 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61  |aaaaaaaaaaaaaaaa|\n"
              "\u2026 20 bytes in all");
    // The kept head of a longer message still tells the whole count.
    EXPECT_EQ(THexDump::dump(QByteArray("AB"), 100, 70000),
              "00000000  41 42                                            |AB|\n"
              "\u2026 70000 bytes in all");
}

// For a 400-pixel cell, the delegate cuts the 10000-character text to fewer than 400 characters
// but more than fit at the average character width, and the cut text is the cell's start; short
// text passes unchanged.
TEST_F(TrafficView, ACellIsPaintedFromNoMoreOfItsTextThanItsWidthShows) {
    say(0, QString(10000, 'x'), true);
    say(0, QStringLiteral("short"), false);
    ASSERT_EQ(shown().size(), 2);
    auto* table = control<QTableView>("tvTraffic");
    ASSERT_NE(dynamic_cast<TTrafficDelegate*>(table->itemDelegate()), nullptr);

    TDelegateProbe probe;
    QStyleOptionViewItem option;
    option.initFrom(table);
    option.rect = QRect(0, 0, 400, 20);
    const QModelIndex longCell = table->model()->index(0, TTrafficModel::ctMessage);
    probe.initStyleOption(&option, longCell);
    EXPECT_LT(option.text.size(), 400);
    EXPECT_GT(option.text.size(), 400 / std::max(1, option.fontMetrics.averageCharWidth()));
    EXPECT_TRUE(longCell.data().toString().startsWith(option.text));

    probe.initStyleOption(&option, table->model()->index(1, TTrafficModel::ctMessage));
    EXPECT_EQ(option.text, "14.05.33 short");
}

namespace {

// The program's own panels in the window, asked over loopback as the middleware asks them.
class TrafficDetailOfRealPanels : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.filePath("settings"));
        TAppContext::setExecutablePath(folder.filePath("bin/tessaly"));
        // The real catalog is used, so each panel is the one the program itself loads.
        form = std::make_unique<TMainForm>(TFrameFactory::catalog());
        form->show();
    }
    void TearDown() override { form.reset(); }

    // Loads the instrument, ticks Enable when asked, sets port 0 and presses the start button.
    quint16 start(const QString& instrument, const char* button, bool enable) {
        auto* list = form->findChild<QComboBox*>("cbInstrumentList");
        list->setCurrentIndex(list->findText(instrument));
        QTest::mouseClick(form->findChild<QPushButton*>("bLoadInstrument"), Qt::LeftButton);
        TInstrumentFrame* panel = form->panels().last();
        if (enable) QTest::mouseClick(panel->findChild<QCheckBox*>("cbEnabled"), Qt::LeftButton);
        // Port 0 lets the system choose; the chosen port is read back from the panel's tcpServer
        // after the start button.
        panel->findChild<QLineEdit*>("ePort")->setText("0");
        QTest::mouseClick(panel->findChild<QPushButton*>(button), Qt::LeftButton);
        return panel->findChild<TTcpServer*>("tcpServer")->listeningPort();
    }

    // The detail of the first received line, once it is in the pane.
    QString detailOfFirstReceived() {
        auto& view = form->trafficView();
        // Polls for the first received row, flushing each time; if none arrives before waitUntil
        // stops, an empty string is returned so the comparison fails rather than selecting row -1.
        int row = -1;
        waitUntil([&] {
            form->flushTraffic();
            for (int i = 0; i < view.model().rowCount() && row < 0; ++i)
                if (view.model().entry(i).rx) row = i;
            return row >= 0;
        });
        if (row < 0) return {};
        form->findChild<QTableView*>("tvTraffic")->selectRow(row);
        return form->findChild<QPlainTextEdit*>("mTrafficDetail")->toPlainText();
    }

    TTempWorkingFolder folder;
    TFixedClock clock{QDateTime(QDate(2022, 9, 6), QTime(14, 5, 33))};
    std::unique_ptr<TMainForm> form;
};

}  // namespace

TEST_F(TrafficDetailOfRealPanels, AStatusRequestShowsItsSevenBytesApartFromTheStampAndText) {
    const quint16 port = start("BD Alaris Infusion Pump", "bOpenPort", true);
    ASSERT_NE(port, 0);
    TFakeClient middleware;
    ASSERT_TRUE(middleware.connectTo(port));
    middleware.send("status?");
    EXPECT_EQ(detailOfFirstReceived(),
              QStringLiteral("RX: 14:05:33 BDAlarisInfusionPump 127.0.0.1:%1 14.05.33 status?\n\n")
                      .arg(middleware.localPort()) +
                  "7 bytes\n"
                  "00000000  73 74 61 74 75 73 3F                             |status?|");
}

TEST_F(TrafficDetailOfRealPanels, EightBitAndControlBytesShowAsTheyCameNotAsTheirText) {
    const quint16 port = start("Dedalus Ormaweb", "bStart", false);
    ASSERT_NE(port, 0);
    TFakeClient middleware;
    ASSERT_TRUE(middleware.connectTo(port));
    // Twenty bytes, including control and 8-bit ones, are sent; the line names the control bytes,
    // while the dump shows the bytes as received, 16 in the first row and 4 in the second.
    const QByteArray sent("\x0b\x4d\x53\x48\x7c\x5e\x7e\x5c\x26\x7c\x63\x61\x66\xe9\x00\x7f\x7c\x0d\x1c\x0d",
                          20);
    middleware.send(sent);
    const QString detail = detailOfFirstReceived();
    EXPECT_TRUE(detail.startsWith(QStringLiteral("RX: 14:05:33 DedalusOrmaweb 127.0.0.1:%1 14.05.33 [VT]MSH|")
                                      .arg(middleware.localPort())))
        << detail.toStdString();
    EXPECT_TRUE(
        detail.endsWith("\n\n20 bytes\n"
                        "00000000  0B 4D 53 48 7C 5E 7E 5C 26 7C 63 61 66 E9 00 7F  |.MSH|^~\\&|caf...|\n"
                        "00000010  7C 0D 1C 0D                                      ||...|"))
        << detail.toStdString();
}

TEST_F(TrafficView, ALineAPanelWroteForItselfSaysItHasNoBytesOnTheWire) {
    // A memo line without wire bytes is a Note, and its detail says the panel wrote it; a fault
    // with empty bytes reads as TX, and its detail gives 0 bytes.
    panel(0)->ScriviMemo("Filename:ALARM1.log", false);
    panel(0)->ScriviFault("fault: connection closed", QByteArray(""));
    ASSERT_EQ(shown().size(), 2);
    auto* table = control<QTableView>("tvTraffic");
    auto* detail = control<QPlainTextEdit>("mTrafficDetail");
    table->selectRow(0);
    EXPECT_EQ(detail->toPlainText(),
              "Note: 14:05:33 Axis - 14.05.33 Filename:ALARM1.log\n\n"
              "No bytes on the wire: the panel wrote this line itself");
    // A fault that put nothing on the wire did go to the peer: it shows its empty bytes.
    table->selectRow(1);
    EXPECT_EQ(detail->toPlainText(), "TX: 14:05:33 Axis - 14.05.33 fault: connection closed\n\n0 bytes");
}
