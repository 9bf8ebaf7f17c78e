/*
 * Checks the frame factory against its name table. The tests cover the count and order of the
 * names, exact and case-sensitive lookup, which families only replay, and the concrete class built
 * for each row. They also check that a built frame's object name is its instrument name with the
 * spaces removed, that it carries its own picture, and that place() lines frames up at the left of
 * a row layout that ends in a stretch.
 */
#include "app/frame_factory.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>

#include "core/instrument_frame.h"
#include "core/picture_box.h"
#include "devices/bd_alaris_frame.h"
#include "devices/cozy_baby_instrument_frame.h"
#include "devices/ge_carescape_instrument_frame.h"
#include "devices/medival_artic_sun5000_instrument_frame.h"
#include "hl7/dedalus_ormaweb_frame.h"
#include "hl7/egateway7_alarms_instrument_frame.h"
#include "hl7/egateway_alarms_instrument_frame.h"
#include "hl7/exprivia_instrument_frame.h"
#include "paging/axis_instrument_frame.h"
#include "paging/tetronik_oscar_frame.h"
#include "paging/web_alarm_instrument_frame.h"
#include "replay/recorder_instrument_frame.h"
#include "replay/replay_instrument_frame.h"

TEST(FrameFactory, TableHoldsTheThirteenSimulatorsInCompareOrder) {
    const QStringList names = TFrameFactory::names();
    // The table holds exactly thirteen rows; the first, third and last names pin their order.
    ASSERT_EQ(names.size(), 13);
    EXPECT_EQ(names.first(), "BD Alaris Infusion Pump");
    EXPECT_EQ(names.at(2), "Exprivia");
    EXPECT_EQ(names.last(), "GE Carescape B650");
}

TEST(FrameFactory, TheRecorderAndTheReplayStandInForAnyDevice) {
    QWidget parent;
    EXPECT_TRUE(
        qobject_cast<TRecorderInstrumentFrame*>(TFrameFactory::NewInstrumentFrame("Recorder", &parent)));
    EXPECT_TRUE(qobject_cast<TReplayInstrumentFrame*>(TFrameFactory::NewInstrumentFrame("Replay", &parent)));
    // Every family here can be replayed, yet none of them has a simulator of its own.
    for (const char* family : {"Terumo", "BioLight", "Hamilton", "Maquet", "GE Apex Pro", "Fresenius",
                               "NSeries", "AgiliaLink", "VSSeries", "Giraffe", "BBraun"}) {
        EXPECT_TRUE(TFrameFactory::canReplay(family)) << family;
        EXPECT_FALSE(TFrameFactory::hasSimulator(family)) << family;
    }
    // The replay frame's own name, a lowercase spelling of a replayable family and the empty
    // string are all refused, so the family match is exact.
    for (const char* other : {"Axis", "Replay", "terumo", ""})
        EXPECT_FALSE(TFrameFactory::canReplay(other)) << other;
    TInstrumentFrame* replay = TFrameFactory::NewReplay(&parent, nullptr, "GE Apex Pro");
    // The replay frame's object name is the family name with the spaces removed.
    EXPECT_EQ(replay->objectName(), "GEApexPro");
    EXPECT_EQ(replay->parentWidget(), &parent);
}

TEST(FrameFactory, NamesAreComparedExactly) {
    QWidget parent;
    // Case and surrounding spaces count, so each of these names yields no frame.
    for (const char* name : {"axis", " Axis", "Axis ", "Terumo", ""}) {
        EXPECT_EQ(TFrameFactory::NewInstrumentFrame(name, &parent), nullptr) << name;
        EXPECT_FALSE(TFrameFactory::hasSimulator(name)) << name;
    }
    // A failed lookup leaves no frame behind as a child of the parent.
    EXPECT_TRUE(parent.findChildren<TInstrumentFrame*>().isEmpty());
}

TEST(FrameFactory, PlacedPanelsStandSideBySideAtTheLeftKeepingTheirWidth) {
    QWidget parent;
    auto* row = new QHBoxLayout(&parent);
    row->setContentsMargins(0, 0, 0, 0);
    // With no margins and no spacing, the second frame's x equals the first frame's width exactly:
    // 0 + 690 = 690.
    row->setSpacing(0);
    // The stretch at the end takes the leftover width, 2000 - 690 - 400 = 910 px, so each frame
    // keeps its own width.
    row->addStretch();
    parent.resize(2000, 600);
    auto* first = TFrameFactory::place(new TInstrumentFrame("Axis"), &parent);
    auto* second = new TInstrumentFrame("Cozy Baby");
    second->resize(400, 485);
    TFrameFactory::place(second, &parent);
    // Showing the parent activates the layout; the geometries are not settled before this.
    parent.show();
    EXPECT_EQ(first->parentWidget(), &parent);
    // Each frame is stretched to the full 600 px height. The first keeps the 690 px width it came
    // with, and the second keeps the 400 px it was given.
    EXPECT_EQ(first->geometry(), QRect(0, 0, 690, 600));
    EXPECT_EQ(second->geometry(), QRect(690, 0, 400, 600));
}

TEST(FrameFactory, EveryBuiltRowYieldsItsPanelPlacedInTheContainer) {
    QWidget parent;
    auto* row = new QHBoxLayout(&parent);
    row->addStretch();
    int built = 0;
    for (const QString& name : TFrameFactory::names()) {
        // Rows without a simulator build no frame; built counts only the rows that do.
        if (!TFrameFactory::hasSimulator(name)) continue;
        ++built;
        TInstrumentFrame* frame = TFrameFactory::NewInstrumentFrame(name, &parent);
        ASSERT_NE(frame, nullptr) << name.toStdString();
        EXPECT_EQ(frame->parentWidget(), &parent);
        EXPECT_EQ(frame->InstrumentName(), name);
        EXPECT_EQ(frame->objectName(), QString(name).remove(' '));
        // Each new frame goes in ahead of the stretch, in build order, so the nth frame built sits
        // at index n - 1.
        EXPECT_EQ(row->indexOf(frame), built - 1);
        // Each simulator brings its own device picture.
        auto* picture = frame->findChild<TPictureBox*>("instrumentImage");
        EXPECT_TRUE(picture->hasPicture()) << picture->source().toStdString();
        EXPECT_NE(picture->source(), ":/pictures/instrument.svg") << name.toStdString();
    }
    // At least one row must have been built; otherwise the loop checked nothing.
    EXPECT_GE(built, 1);
}

TEST(FrameFactory, RowsCreateTheirSimulatorClasses) {
    QWidget parent;
    EXPECT_TRUE(qobject_cast<TeGatewayAlarmsInstrumentFrame*>(
        TFrameFactory::NewInstrumentFrame("Mindray eGateway Alarm Channel", &parent)));
    EXPECT_TRUE(
        qobject_cast<TCozyBabyInstrumentFrame*>(TFrameFactory::NewInstrumentFrame("Cozy Baby", &parent)));
    EXPECT_TRUE(
        qobject_cast<TDedalusOrmawebFrame*>(TFrameFactory::NewInstrumentFrame("Dedalus Ormaweb", &parent)));
    EXPECT_TRUE(qobject_cast<TGECarescapeInstrumentFrame*>(
        TFrameFactory::NewInstrumentFrame("GE Carescape B650", &parent)));
    EXPECT_TRUE(
        qobject_cast<TTetronikOscarFrame*>(TFrameFactory::NewInstrumentFrame("Tetronik Oscar", &parent)));
    EXPECT_TRUE(
        qobject_cast<TBDAlarisFrame*>(TFrameFactory::NewInstrumentFrame("BD Alaris Infusion Pump", &parent)));
    EXPECT_TRUE(qobject_cast<TAxisInstrumentFrame*>(TFrameFactory::NewInstrumentFrame("Axis", &parent)));
    EXPECT_TRUE(qobject_cast<TeGateway7AlarmsInstrumentFrame*>(
        TFrameFactory::NewInstrumentFrame("eGateway7", &parent)));
    EXPECT_TRUE(
        qobject_cast<TExpriviaInstrumentFrame*>(TFrameFactory::NewInstrumentFrame("Exprivia", &parent)));
    EXPECT_TRUE(
        qobject_cast<TWebAlarmInstrumentFrame*>(TFrameFactory::NewInstrumentFrame("WebAlarm", &parent)));
    auto* articSun = TFrameFactory::NewInstrumentFrame("Medical ArticSun 5000", &parent);
    EXPECT_TRUE(qobject_cast<TMedivalArticSun5000InstrumentFrame*>(articSun));
    // Here the spaces are removed as well, leaving the name's other characters as they stand.
    EXPECT_EQ(articSun->objectName(), "MedicalArticSun5000");
}
