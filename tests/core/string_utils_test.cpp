/*
 * Checks three text helpers with googletest tables. printable replaces each character below code
 * 32 with its bracketed control name and leaves every other character alone. readString removes
 * one delimited field from the front of a string it edits in place. trim strips blanks and control
 * characters from both ends only.
 */
#include "core/string_utils.h"

#include <gtest/gtest.h>

TEST(StringUtils, PrintableNamesEveryControlCharacterAndNothingElse) {
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {"A\r\nB", "A[CR][LF]B"},
        {"plain text", "plain text"},
        {"\t", "[HT]"},
        {QString(QChar(0)) + "\x0B\x1C\x1F", "[NUL][VT][FS][US]"},
        {QString::fromUtf8("\x7F é €"), QString::fromUtf8("\x7F é €")},
        {"", ""},
    };
    // Streaming the input into the failure message shows which table row failed, since every row
    // reports from this one line.
    for (const auto& c : cases) EXPECT_EQ(TStringUtils::printable(c.in), c.out) << c.in.toStdString();
}

TEST(StringUtils, PrintableLeavesNoCharacterBelowBlank) {
    QString all;
    // Builds one string holding all 32 control codes, so the check covers the whole range and not
    // just the common ones.
    for (int code = 0; code < 32; ++code) all += QChar(code);
    const QString shown = TStringUtils::printable(all);
    EXPECT_TRUE(shown.startsWith("[NUL][SOH][STX]"));
    EXPECT_TRUE(shown.endsWith("[RS][US]"));
    for (QChar c : shown) EXPECT_GE(c.unicode(), 32);
}

TEST(StringUtils, ReadStringCutsTheFieldAndItsDelimiterOffTheFront) {
    const struct {
        QString in;
        QString field;
        QString rest;
    } cases[] = {
        {"PID|1|2", "PID", "1|2"},
        {"abc", "", "abc"},
        {"|x", "", "x"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        QString text = c.in;
        EXPECT_EQ(TStringUtils::readString(text, '|'), c.field) << c.in.toStdString();
        EXPECT_EQ(text, c.rest) << c.in.toStdString();
    }
}

// Once no delimiter is left, readString returns empty and leaves the last field in the text
// instead of handing it out.
TEST(StringUtils, WalkingPastTheLastDelimiterKeepsReturningEmpty) {
    QString text = "a|b";
    EXPECT_EQ(TStringUtils::readString(text, '|'), "a");
    EXPECT_EQ(TStringUtils::readString(text, '|'), "");
    EXPECT_EQ(TStringUtils::readString(text, '|'), "");
    EXPECT_EQ(text, "b");
}

TEST(StringUtils, TrimDropsBlanksAndControlCharactersAtBothEnds) {
    EXPECT_EQ(TStringUtils::trim(" \t Axis\r\n"), "Axis");
    EXPECT_EQ(TStringUtils::trim("GE  B650"), "GE  B650");
    EXPECT_EQ(TStringUtils::trim(" \x01 "), "");
}
