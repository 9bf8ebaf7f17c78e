/*
 * Checks the pure text helpers of the pager protocol: filling a manual alarm template from fields
 * plus a status choice, reading element text out of a message, parsing numbers, padding bed
 * numbers, rewriting an automatic alarm's sample values and cutting the alarm code out of a
 * description. Each test feeds fixed inputs and compares exact strings, so every case doubles as a
 * worked example of the helper's rules.
 */
#include "paging/pager_protocol.h"

#include <gtest/gtest.h>

namespace {

const TPagerManualFields kFields{"IPS4", "SELO PRAN", "12345", "Asystole", "542621195", ""};
// The "|I|" in the template is the slot the status letter takes; the other tokens come from the
// fields.
const QString kManual = QStringLiteral("<Description>%BED|%NAME|%PATID|%ALARM|%DEP|I|%IDBED</Description>");

}  // namespace

TEST(PagerProtocol, ManualAlarmFillsThePlaceholdersAndTheStatusLetter) {
    struct Case {
        const char* status;
        const char* department;
        const char* expected;
    };
    // The status letter is the first character of the choice ("W=Warning" gives "W") and "<empty>"
    // leaves the slot blank; an empty department is written as "1", so "W=Warning" with "" yields
    // "...|Asystole|1|W|542621195".
    const Case cases[] = {
        {"<empty>", "", "IPS4|SELO PRAN|12345|Asystole|1||542621195"},
        {"I=Information", "ICU", "IPS4|SELO PRAN|12345|Asystole|ICU|I|542621195"},
        {"W=Warning", "", "IPS4|SELO PRAN|12345|Asystole|1|W|542621195"},
        {"C=Crisis", "PS", "IPS4|SELO PRAN|12345|Asystole|PS|C|542621195"},
    };
    for (const Case& c : cases) {
        TPagerManualFields fields = kFields;
        fields.department = QLatin1String(c.department);
        EXPECT_EQ(TPagerProtocol::fillManual(kManual, fields, QLatin1String(c.status)),
                  QStringLiteral("<Description>%1</Description>").arg(QLatin1String(c.expected)))
            << c.status;
    }
}

TEST(PagerProtocol, PlaceholdersAreReplacedInOrderAtEveryOccurrenceWithCase) {
    // "%BED" goes first, so "%BEDID"-like text never survives to a later token; "%IDBED" keeps its own.
    TPagerManualFields fields = kFields;
    // The bed value is itself a later token, so the expected "SELO PRAN" proves the %NAME pass
    // runs after %BED and sees its output, while lowercase "%bed" is left untouched.
    fields.bed = "%NAME";
    EXPECT_EQ(TPagerProtocol::fillManual("%BED %BED %bed %IDBED|I|E|", fields, "A=Advisory"),
              "SELO PRAN SELO PRAN %bed 542621195|A|E|");
    // The stop and silence templates carry no "|I|": the status choice leaves them alone.
    EXPECT_EQ(TPagerProtocol::fillManual("%ALARM|1|E|", kFields, "W=Warning"), "Asystole|1|E|");
}

TEST(PagerProtocol, ElementsAreReadUpToTheNextTag) {
    // The second Description has no closing tag; the readers take the first occurrence only, up to
    // the next "<".
    const QString message = "<x><RequestID>{ABC}</RequestID><Description>A|B</Description><Description>no";
    EXPECT_EQ(TPagerProtocol::requestId(message), "{ABC}");
    EXPECT_EQ(TPagerProtocol::description(message), "A|B");
    EXPECT_EQ(TPagerProtocol::labelDescription(message), "A|B");
    // Element names match by case: "RequestId" is not "RequestID".
    EXPECT_EQ(TPagerProtocol::requestId("<RequestId>x</RequestId>"), "")
        << "the cancel's element does not count";
    EXPECT_EQ(TPagerProtocol::description("no element"), "");
    // Without a following tag the value runs to the end of the text.
    EXPECT_EQ(TPagerProtocol::requestId("<RequestID>open"), "open");
}

TEST(PagerProtocol, LeadingIntegerReadsDigitsUntilTheFirstOtherCharacter) {
    // Leading spaces and one sign are accepted, text that starts non-numeric gives 0, reading
    // stops at the first other character (" 1 2" gives 1), and a value too large for int gives 0.
    const std::pair<const char*, int> cases[] = {{"42", 42}, {"  7x", 7}, {"-3", -3},
                                                 {"+5", 5},  {"abc", 0},  {"", 0},
                                                 {"0", 0},   {" 1 2", 1}, {"99999999999", 0}};
    for (const auto& [text, value] : cases) EXPECT_EQ(TPagerProtocol::leadingInteger(text), value) << text;
}

TEST(PagerProtocol, AutomaticSecondsFallBackTo30) {
    // Unlike leadingInteger, trailing text ("12x") fails the whole parse; zero, negatives,
    // non-numbers and "3000000" all become 30.
    const std::pair<const char*, int> cases[] = {{"30", 30}, {"5", 5},   {"0", 30},       {"abc", 30},
                                                 {"", 30},   {"-5", 30}, {"3000000", 30}, {"12x", 30}};
    for (const auto& [text, seconds] : cases)
        EXPECT_EQ(TPagerProtocol::automaticSeconds(text), seconds) << text;
}

TEST(PagerProtocol, BedTextHasThreeDigitsBelow100) {
    const std::pair<int, const char*> cases[] = {
        {1, "001"}, {42, "042"}, {99, "099"}, {100, "100"}, {1234, "1234"}};
    for (const auto& [bed, text] : cases) EXPECT_EQ(TPagerProtocol::bedText(bed), text) << bed;
}

TEST(PagerProtocol, AutomaticAlarmRewritesTheSampleBedAndVelmorax) {
    const QString alarm =
        "<SourceToken>ICU-001</SourceToken><Description>ICU-001|VELMORAX|1|HR=80</Description> ICU-0012";
    // "ICU-001" takes the bed text and "VELMORAX" becomes "VMX-" plus the time, yet the trailing "
    // ICU-0012" is unchanged, so this is not a replace-all of "ICU-001".
    EXPECT_EQ(TPagerProtocol::rewriteAutomatic(alarm, "042", "10:15:30.123"),
              "<SourceToken>ICU-042</SourceToken><Description>ICU-042|VMX-10:15:30.123|1|HR=80</Description> "
              "ICU-0012");
}

TEST(PagerProtocol, AlarmCodeIsWhatFollowsTheThirdBar) {
    // Empty fields still count as bars; with fewer than three bars the text after the last bar is
    // returned, with none the whole text, and later bars stay in the code.
    const std::pair<const char*, const char*> cases[] = {
        {"ICU-001|VELMORAX|1|HR=80", "HR=80"},
        {"G7 2ND GEN|ULVO TEST|0815|VPC Run|ICU|I", "VPC Run|ICU|I"},
        {"LETTO 1|||Brady C", "Brady C"},
        {"A|B", "B"},
        {"plain", "plain"},
        {"A|B|C|", ""},
    };
    for (const auto& [description, code] : cases) EXPECT_EQ(TPagerProtocol::alarmCode(description), code);
}
