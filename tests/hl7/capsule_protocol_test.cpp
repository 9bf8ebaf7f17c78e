/*
 * Checks that TCapsuleProtocol turns alarm values into HL7 text with LoadAlarm and into bytes with
 * wire. Each table case must go out byte for byte as alarmBytes builds it around the case's own
 * PV1 and OBX segments. The cases cover trimming, replacement of non-ASCII characters and empty
 * values. A last test checks the text on its own, before wire adds its line end.
 */
#include "hl7/capsule_protocol.h"

#include <gtest/gtest.h>

namespace {

TCapsuleAlarmValues defaults() {
    return {.department = "DEP1", .bedId = "1", .alarmType = "NM", .codeAlarm = "1371", .value = "1"};
}

// Frames the expected bytes: a VT, then fixed MSH, PID and OBR segments around the given PV1 and
// OBX, then FS and CR as in LoadAlarm's text, plus the CR LF that only the wire bytes carry.
QByteArray alarmBytes(const QByteArray& pv1, const QByteArray& obx) {
    return "\x0b"
           "MSH|^~\\&|DATACAPTOR||||20160210125956||ORU^R01|ID014551055960548001|P|2.3|||NE|NE||8859/1\r\n"
           "PID|||UNKNOWN||UNKNOWN\r\n" +
           pv1 + "\r\nOBR||||16-495^^UMD|||20160210125956\r\n" + obx +
           "\r"
           "\x1c\r\r\n";
}

struct TCase {
    const char* name;
    TCapsuleAlarmValues values;
    QByteArray wire;
};

// Lets gtest name a failing case by its name instead of dumping the whole struct.
void PrintTo(const TCase& c, std::ostream* out) {
    *out << c.name;
}

class CapsuleAlarm : public ::testing::TestWithParam<TCase> {};

TEST_P(CapsuleAlarm, GoesOutByteForByte) {
    EXPECT_EQ(TCapsuleProtocol::wire(TCapsuleProtocol::LoadAlarm(GetParam().values)), GetParam().wire);
}

// Copies the defaults and applies one change, so a case differs from them in a single field.
TCapsuleAlarmValues with(void (*change)(TCapsuleAlarmValues&)) {
    TCapsuleAlarmValues values = defaults();
    change(values);
    return values;
}

const TCase kCases[] = {
    {"Defaults", defaults(), alarmBytes("PV1||I|^DEP1^1", "OBX||NM|1371^^UMD||1|3-0^^MIB|||||F")},
    {"BlanksAroundEveryValueAreTrimmed",
     {.department = " DEP2 ", .bedId = "\t7 ", .alarmType = " ST", .codeAlarm = "200 ", .value = "  42  "},
     alarmBytes("PV1||I|^DEP2^7", "OBX||ST|200^^UMD||42|3-0^^MIB|||||F")},
    {"NonAsciiBecomesOneQuestionMarkEach",
     with([](TCapsuleAlarmValues& v) { v.department = QStringLiteral("D\u00c9P\u20ac\U0001F600"); }),
     alarmBytes("PV1||I|^D?P??^1", "OBX||NM|1371^^UMD||1|3-0^^MIB|||||F")},
    {"EmptyValuesLeaveEmptyFields", {}, alarmBytes("PV1||I|^^", "OBX|||^^UMD|||3-0^^MIB|||||F")},
};

INSTANTIATE_TEST_SUITE_P(Values, CapsuleAlarm, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CapsuleAlarmText, IsTheFilledTemplateWithoutTheLineEnd) {
    const QString text = TCapsuleProtocol::LoadAlarm(defaults());
    EXPECT_TRUE(text.startsWith(QStringLiteral("\x0bMSH|")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("|||||F\r\x1c\r")));
}

}  // namespace
