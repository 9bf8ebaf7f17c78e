/*
 * Checks how a start argument and the executable path choose the entry selected at start.
 * deviceText derives the text to look for, and entryIndex returns the first entry that begins with
 * it, regardless of case, or -1 when none does.
 */
#include "window/preselection.h"
#include "core/string_utils.h"

#include <gtest/gtest.h>

#include "window/main_form.h"

namespace {

struct TCase {
    const char* argument;
    const char* path;
    int index;
};

// Lets GoogleTest print a failing case as its quoted argument followed by its path.
void PrintTo(const TCase& c, std::ostream* os) {
    *os << '"' << c.argument << "\" " << c.path;
}

class Preselection : public ::testing::TestWithParam<TCase> {};

}  // namespace

// Each case runs through the real instrument list, so the expected indexes follow that list's
// order.
TEST_P(Preselection, PicksTheFirstEntryThatBeginsWithTheDeviceText) {
    const TCase& c = GetParam();
    const QString device = TPreselection::deviceText(c.argument, c.path);
    EXPECT_EQ(TPreselection::entryIndex(device, TMainForm::instrumentNames()), c.index);
}

INSTANTIATE_TEST_SUITE_P(
    ArgumentsAndEditions, Preselection,
    ::testing::Values(TCase{"ge", "/opt/tessaly/tessaly", 10},  // not "GE Apex Pro" at 17
                      TCase{"BD", "/opt/tessaly/tessaly", 0}, TCase{"GE Apex", "/opt/tessaly/tessaly", 17},
                      TCase{"", "/opt/tessaly/tessaly", -1}, TCase{"nothing", "/opt/tessaly/tessaly", -1},
                      TCase{"Alaris", "/opt/tessaly/tessaly", -1},  // must match from the first character
                      TCase{"bd", "/opt/Tamblirk/tessaly", 2},      // an edition word beats the argument
                      TCase{"", "/opt/plovanet/kestrelbox/tessaly", 6},  // the later row wins
                      TCase{"", "/opt/PLOVANET/tessaly", 10}, TCase{"", "/opt/bbraun/tessaly", 23},
                      TCase{"", "/opt/quindral-tessaly", 13}));

// Only A to Z are lowered; an accented capital keeps its case.
TEST(PreselectionText, LowerCasingTouchesOnlyAToZ) {
    EXPECT_EQ(TStringUtils::lowerAscii(QString::fromUtf8("ÉCOLE Ab")), QString::fromUtf8("École ab"));
}
