#include "core/instrument_frame.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QScrollBar>
#include <QTest>

#include "core/picture_box.h"
#include "platform/clock.h"
#include "temp_folder.h"
#include "traffic_recorder.h"

namespace {

const QDateTime k140533(QDate(2022, 9, 6), QTime(14, 5, 33));

// Opens the protected reporting operations to the tests.
class TProbeFrame : public TInstrumentFrame {
public:
    using TInstrumentFrame::TInstrumentFrame;
    QWidget* bodyArea() const { return body(); }
};

}  // namespace

TEST(InstrumentFrame, NameGivesComponentNameAndHeader) {
    TInstrumentFrame frame(" Medical ArticSun 5000 ");
    EXPECT_EQ(frame.objectName(), "MedicalArticSun5000");
    EXPECT_EQ(frame.InstrumentName(), " Medical ArticSun 5000 ");
    EXPECT_EQ(frame.findChild<QLabel*>("lInstrumentName")->text(), " Medical ArticSun 5000 ");
    EXPECT_EQ(frame.size(), QSize(690, 485));
    EXPECT_TRUE(frame.findChild<TPictureBox*>("instrumentImage")->hasPicture());
}

TEST(InstrumentFrame, BodyShowsExactlyWhileEnableIsTicked) {
    TProbeFrame frame("Axis");
    frame.show();
    auto* enable = frame.findChild<QCheckBox*>("cbEnabled");
    auto* body = frame.findChild<QFrame*>("pBody");
    ASSERT_TRUE(enable && body);
    EXPECT_EQ(enable->text(), "Enable");
    EXPECT_FALSE(enable->isChecked());
    EXPECT_FALSE(body->isVisible());
    QTest::mouseClick(enable, Qt::LeftButton);
    EXPECT_TRUE(body->isVisible());
    QTest::mouseClick(enable, Qt::LeftButton);
    EXPECT_FALSE(body->isVisible());
}

TEST(InstrumentFrame, ScriviMemoPostsTheDottedTimeAndTheRawText) {
    TTrafficRecorder traffic;
    TFixedClock clock(k140533);
    TInstrumentFrame frame("Axis");
    frame.ScriviMemo("ABC", true);
    frame.ScriviMemo("A\r\n", false);
    const auto entries = traffic.entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].text, "14.05.33 ABC");
    EXPECT_TRUE(entries[0].rx);
    EXPECT_EQ(entries[1].text, "14.05.33 A\r\n");
    EXPECT_FALSE(entries[1].rx);
}

TEST(InstrumentFrame, ScriviLogWritesThePrintableLineToTheHourlyTraceFile) {
    TTempWorkingFolder folder;
    TFixedClock clock(k140533);
    TInstrumentFrame frame("Dedalus Ormaweb");
    frame.ScriviLog("ABC\r\n", false);
    frame.ScriviLog("Q", true);
    QFile file(folder.filePath("log/Dedalus Ormaweb_trace_2022090614.log"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "14:05:33 : TX: 14:05:33 ABC[CR][LF]\r\n14:05:33 : RX: 14:05:33 Q\r\n");
}

TEST(InstrumentFrame, BodyScrollsWhenItsControlsDoNotFit) {
    TProbeFrame frame("Axis");
    auto* far = new QLabel("far", frame.bodyArea());
    far->setGeometry(600, 900, 40, 20);
    frame.show();
    QTest::mouseClick(frame.findChild<QCheckBox*>("cbEnabled"), Qt::LeftButton);
    QTest::qWait(20);
    auto* scroll = frame.findChild<QScrollArea*>("sbScroll");
    EXPECT_GE(frame.bodyArea()->height(), 920);
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
}
