/*
 * Checks the stateless rules of the web alarm cycle: when a start is allowed, which phase a timer
 * interval stands for, how seconds texts become milliseconds, how many openings a repeat text
 * gives, and how the address alternates between its two forms. Each rule is a static call compared
 * with the expected result, case by case.
 */
#include "paging/web_alarm_cycle.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using TPhase = TWebAlarmCycle::TPhase;

TEST(WebAlarmCycle, StartNeedsTwoDifferentSecondsTexts) {
    EXPECT_FALSE(TWebAlarmCycle::canStart("3", "3"));
    // Compared as texts: the same number written twice over is accepted.
    EXPECT_TRUE(TWebAlarmCycle::canStart("3", "03"));
    EXPECT_TRUE(TWebAlarmCycle::canStart("3", "5"));
    EXPECT_EQ(TWebAlarmCycle::refusal(), "Start and Stop seconds must be different");
}

// The interval is compared with the close time first, then with the open time; any other value,
// such as 4000 with 3 s and 5 s, is no phase.
TEST(WebAlarmCycle, TheIntervalTellsThePhase) {
    struct Case {
        int interval;
        const char* open;
        const char* close;
        TPhase phase;
    };
    const std::vector<Case> cases = {
        {3000, "3", "5", TPhase::Open},
        {5000, "3", "5", TPhase::Close},
        {4000, "3", "5", TPhase::None},
        // Both give 3000 ms: the close phase comes first, so the browser is never opened.
        {3000, "3", "03", TPhase::Close},
        // Texts that are no number stand for 1 s open and 5 s closed.
        {1000, "x", "y", TPhase::Open},
        {5000, "x", "y", TPhase::Close},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.interval << ' ' << c.open << '/' << c.close);
        EXPECT_EQ(TWebAlarmCycle::phase(c.interval, c.open, c.close), c.phase);
    }
}

TEST(WebAlarmCycle, SecondsTextsBecomeTimerIntervals) {
    // Surrounding spaces are ignored, but '3s' is not a number and falls back to the given default
    // of 1 s.
    EXPECT_EQ(TWebAlarmCycle::intervalMs("3", 1), 3000);
    EXPECT_EQ(TWebAlarmCycle::intervalMs(" 7 ", 1), 7000);
    EXPECT_EQ(TWebAlarmCycle::intervalMs("3s", 1), 1000);
    EXPECT_EQ(TWebAlarmCycle::intervalMs("", 5), 5000);
    // Out of a timer's range: never a wrapped-round or negative interval.
    EXPECT_EQ(TWebAlarmCycle::intervalMs("-3", 1), 0);
    // 2147483 s is 2147483000 ms, just below the int limit of 2147483647, and must stay positive.
    EXPECT_GT(TWebAlarmCycle::intervalMs("2147483", 1), 0);
}

TEST(WebAlarmCycle, AnOpenPhaseOpensAtLeastOnce) {
    struct Case {
        const char* repeat;
        int value;
        int openings;
    };
    // Zero and texts that are no number both read as 0, which still opens once; a negative repeat
    // opens nothing.
    for (const Case& c :
         std::vector<Case>{{"0", 0, 1}, {"", 0, 1}, {"abc", 0, 1}, {"1", 1, 1}, {"3", 3, 3}, {"-2", -2, 0}}) {
        SCOPED_TRACE(c.repeat);
        EXPECT_EQ(TWebAlarmCycle::repeat(c.repeat), c.value);
        EXPECT_EQ(TWebAlarmCycle::openings(c.repeat), c.openings);
    }
}

TEST(WebAlarmCycle, TheAddressAlternatesBetweenItsSaveAndLogoutForms) {
    struct Case {
        const char* address;
        const char* next;
        const char* word;
    };
    // Matching is case-sensitive: lowercase 'save' is left as it is, and an address with neither
    // word keeps its text and gets the Logout word.
    const std::vector<Case> cases = {
        {"http://h/Save.aspx?a=Save", "http://h/Logout.aspx?a=Logout", " Logint "},
        {"http://h/Logout.aspx", "http://h/Save.aspx", " Logout "},
        // Both words: "Save" wins and every one of them changes.
        {"http://h/Save/Logout", "http://h/Logout/Logout", " Logint "},
        {"http://h/alarms", "http://h/alarms", " Logout "},
        {"http://h/save", "http://h/save", " Logout "},
        {"", "", " Logout "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const TWebAlarmCycle::TOpening opening = TWebAlarmCycle::next(c.address);
        EXPECT_EQ(opening.address, c.next);
        EXPECT_EQ(opening.word, c.word);
    }
}

TEST(WebAlarmCycle, EventLinesStartWithTheTime) {
    const QDateTime at(QDate(2022, 9, 6), QTime(9, 5, 3));
    // Words carry their own spaces, so the line is the time followed directly by the word.
    EXPECT_EQ(TWebAlarmCycle::line(at, TWebAlarmCycle::stopWord()), "09:05:03 stop ");
    EXPECT_EQ(TWebAlarmCycle::line(at, " Logint "), "09:05:03 Logint ");
}

}  // namespace
