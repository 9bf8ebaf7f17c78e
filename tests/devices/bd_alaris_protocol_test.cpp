/*
 * Checks how pump replies are built. GetResponse joins the XML declaration with one GetPumpMessage
 * document for each started pump, in pump order. GetPumpMessage fills a template from one pump's
 * fields, and the pump's stateIndex chooses between infusing with no alarm and alarm with the
 * alarm text. randomValues must reach both ends of each of its ranges.
 */
#include "devices/bd_alaris_protocol.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <vector>

#include "bd_alaris_expected.h"
#include "platform/errors.h"

namespace {

// Setting stateIndex 0 together with an alarm text checks that an infusing pump reports None,
// whatever the alarm list holds.
TBDAlarisPump pump(const TExpectedPump& shown, bool started) {
    TBDAlarisPump p;
    p.started = started;
    p.serialNumber = shown.serial;
    p.infusionRate = shown.rate;
    p.volumeInfused = shown.volume;
    p.pressure = shown.pressure;
    p.timeRemaining = shown.time;
    p.drugName = shown.drug;
    p.stateIndex = 0;
    p.alarm = QStringLiteral("Air In Line");
    return p;
}

TBDAlarisValues values(bool start1, bool start2) {
    TBDAlarisValues v;
    v.pumps[0] = pump(expectedPump1(), start1);
    v.pumps[1] = pump(expectedPump2(), start2);
    return v;
}

TEST(BDAlarisProtocol, ResponseIsTheDeclarationThenEachStartedPumpInOrder) {
    struct Case {
        const char* name;
        bool start1, start2;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"none", false, false, kExpectedDeclaration},
        {"pump 1", true, false, kExpectedDeclaration + expectedPump1().document()},
        {"pump 2", false, true, kExpectedDeclaration + expectedPump2().document()},
        {"both", true, true, kExpectedDeclaration + expectedPump1().document() + expectedPump2().document()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TBDAlarisProtocol::GetResponse(values(c.start1, c.start2)), c.expected);
    }
}

TEST(BDAlarisProtocol, StateIndexDecidesStatusAndAlarm) {
    struct Case {
        int stateIndex;
        QString alarmList;
        QString status, alarm;
    };
    // Only index 0 means infusing; 1 and -1 both give Alarm with the alarm text exactly as it
    // stands, even when that text is empty.
    const std::vector<Case> cases = {
        {0, "Occlusion", "Infusing", "None"},
        {1, "Occlusion", "Alarm", "Occlusion"},
        {1, "Air In Line", "Alarm", "Air In Line"},
        {-1, "Air In Line", "Alarm", "Air In Line"},
        {1, "", "Alarm", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stateIndex);
        TBDAlarisPump p = pump(expectedPump1(), true);
        p.stateIndex = c.stateIndex;
        p.alarm = c.alarmList;
        TExpectedPump expected = expectedPump1();
        expected.status = c.status;
        expected.alarm = c.alarm;
        EXPECT_EQ(TBDAlarisProtocol::GetPumpMessage(p), expected.document());
    }
}

TEST(BDAlarisProtocol, ValuesGoInAsTypedAndLaterPlaceholdersInThemAreReplacedToo) {
    struct Case {
        const char* name;
        QString drug, rate, serial;
        QString expectedDrug, expectedRate, expectedSerial;
    };
    // No XML escaping or trimming is applied, so ampersands, angle brackets, quotes and spaces go
    // out exactly as typed.
    const std::vector<Case> cases = {
        {"no escaping", "A&B <\"x\">", "6.0", "1", "A&B <\"x\">", "6.0", "1"},
        {"no trimming", " Saline ", " 6 ", " 1 ", " Saline ", " 6 ", " 1 "},
        // The serial number is replaced last, so a rate naming it takes its value...
        {"later placeholder", "D", "$SERIALNUMBER$", "SN-7", "D", "SN-7", "SN-7"},
        // ...while the time is replaced before the drug name and stays in it literally.
        {"earlier placeholder", "$TIME$", "6.0", "1", "$TIME$", "6.0", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBDAlarisPump p = pump(expectedPump1(), true);
        p.drugName = c.drug;
        p.infusionRate = c.rate;
        p.serialNumber = c.serial;
        TExpectedPump expected = expectedPump1();
        expected.drug = c.expectedDrug;
        expected.rate = c.expectedRate;
        expected.serial = c.expectedSerial;
        EXPECT_EQ(TBDAlarisProtocol::GetPumpMessage(p), expected.document());
    }
}

TEST(BDAlarisProtocol, RandomValuesCoverExactlyTheirRanges) {
    // A fixed seed makes the run repeatable across 4000 draws from ranges of at most 60 values.
    QRandomGenerator random(20240501);
    TBDAlarisRandomValues low{99, 99, 99, 99};
    TBDAlarisRandomValues high{-1, -1, -1, -1};
    // low starts above every range and high below it, so the first draw replaces both.
    for (int i = 0; i < 4000; ++i) {
        const TBDAlarisRandomValues v = TBDAlarisProtocol::randomValues(random);
        low = {std::min(low.timeRemaining, v.timeRemaining), std::min(low.infusionRate, v.infusionRate),
               std::min(low.pressure, v.pressure), std::min(low.volumeInfused, v.volumeInfused)};
        high = {std::max(high.timeRemaining, v.timeRemaining), std::max(high.infusionRate, v.infusionRate),
                std::max(high.pressure, v.pressure), std::max(high.volumeInfused, v.volumeInfused)};
    }
    // Each bound must be reached and never passed: 0 to 59 for time, 0 to 14 for rate and volume,
    // and 0 to 9 for pressure.
    EXPECT_EQ(low.timeRemaining, 0);
    EXPECT_EQ(high.timeRemaining, 59);
    EXPECT_EQ(low.infusionRate, 0);
    EXPECT_EQ(high.infusionRate, 14);
    EXPECT_EQ(low.pressure, 0);
    EXPECT_EQ(high.pressure, 9);
    EXPECT_EQ(low.volumeInfused, 0);
    EXPECT_EQ(high.volumeInfused, 14);
}

}  // namespace
