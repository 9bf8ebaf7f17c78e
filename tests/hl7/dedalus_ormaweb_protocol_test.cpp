/*
 * Checks TDedalusOrmawebProtocol's fixed acknowledgement and ParseMessage. ParseMessage splits a
 * read at CR and fills a TDedalusObservation from segments by position: the first is skipped, the
 * next three give the patient, the bed and the time. Each later segment becomes a parameter line
 * made of its fields 3, 5 and 6 joined by blanks. Only up to kShownParameters lines are kept,
 * while parameterCount counts them all.
 */
#include "hl7/dedalus_ormaweb_protocol.h"

#include <gtest/gtest.h>

#include "platform/errors.h"

// Shown by gtest when a case fails.
void PrintTo(const TDedalusObservation& o, std::ostream* out) {
    *out << "{" << o.patientId.toStdString() << " | " << o.firstName.toStdString() << " | "
         << o.lastName.toStdString() << " | " << o.sex.toStdString() << " | " << o.birthDate.toStdString()
         << " | " << o.bedId.toStdString() << " | " << o.time.toStdString() << " | ["
         << o.parameters.join("; ").toStdString() << "]}";
}

namespace {

// The header segment, with the leading VT.
const QString kMSH = QStringLiteral("\x0bMSH|^~\\&|VANTRIX||ORMAWEB||20220906140533||ORU^R01|42|P|2.4\r");
const QString kExample = kMSH + QStringLiteral(
                                    "PID|1||P1||NAME^GIVEN||D1|F\r"
                                    "PV1|1|I|BED7|\r"
                                    "OBR|1|||X|||T1|\r"
                                    "OBX|1|NM|HR||72|bpm|\r"
                                    "\x1c\r");

// Builds an expected observation whose parameterCount equals the lines listed, which holds only
// below the display bound.
TDedalusObservation shown(QString patientId, QString firstName, QString lastName, QString sex,
                          QString birthDate, QString bedId, QString time, QStringList parameters) {
    return {patientId, firstName, lastName, sex, birthDate, bedId, time, parameters, parameters.size()};
}

}  // namespace

TEST(DedalusOrmawebProtocol, AcknowledgementIsFixed) {
    EXPECT_EQ(TDedalusOrmawebProtocol::getResponse(),
              "\x0bMSH|^~\\&|MIRTH||VANTRIX|DEDALUS|20180806135524||ACK^R01^ACK|20180806135524|P|2.4\r"
              "MSA|AA|1|Message Accepted\r\x1c\r");
}

// In the two-messages case, the first trailer gives "  " and the second MSH gives "
// 20220906140533": fields 3 and 5 are empty and field 6 is the timestamp. In the by-position case,
// the OBX standing in the patient's place gives HR as the id and bpm, its field 6, as the birth
// date. The unit case needs a closing bar because the last field after it reads as empty.
TEST(DedalusOrmawebProtocol, FieldsAreReadByPositionWithTheReceiversOffsets) {
    const struct {
        const char* name;
        QString message;
        TDedalusObservation expected;
    } cases[] = {
        {"example: PID-4 is the name, PID-7 the sex, the trailer a parameter", kExample,
         shown("P1", "", "", "D1", "", "BED7", "T1", {"HR 72 bpm", "  "})},
        {"name with a component at PID-4",
         kMSH + "PID|1||P2|NAME^GIVEN^X|||M|\rPV1|1|I|ICU^01^B|\rOBR|1||||||20220906|\r",
         shown("P2", "NAME", "GIVEN^X", "M", "", "ICU^01^B", "20220906", {})},
        {"name without a component is all surname", kMSH + "PID|1||P3|ROSSI|||F|\r",
         shown("P3", "", "ROSSI", "F", "", "", "", {})},
        {"unit not followed by a bar reads as empty", kMSH + "PID|\rPV1|\rOBR|\rOBX|1|NM|SPO2||98|%\r",
         shown("", "", "", "", "", "", "", {"SPO2 98 "})},
        {"two messages: the second one's segments are parameters", kExample + kMSH + "PID|1||P9|||||\r",
         shown("P1", "", "", "D1", "", "BED7", "T1", {"HR 72 bpm", "  ", "  20220906140533", "P9  "})},
        {"segments are taken by position, not by name", kMSH + "OBX|1|NM|HR||72|bpm|\rPID|1||P1|\r",
         shown("HR", "", "", "", "bpm", "P1", "", {})},
        {"no segment end at all", QStringLiteral("MSH|^~\\&|PID|1||P1|"),
         shown("", "", "", "", "", "", "", {})},
        {"empty read", QString(), shown("", "", "", "", "", "", "", {})},
        {"text after the last CR is not a parameter", kMSH + "PID|\rPV1|\rOBR|\rOBX|1|NM|HR||72|bpm|",
         shown("", "", "", "", "", "", "", {})},
    };
    // The case name is printed with a failure, since all cases share one test.
    for (const auto& c : cases)
        EXPECT_EQ(TDedalusOrmawebProtocol::ParseMessage(c.message), c.expected) << c.name;
}

// A megabyte of CRs is that many empty segments. The first four are not parameters, so the count
// is 1024 * 1024 - 4, yet only kShownParameters lines are kept.
TEST(DedalusOrmawebProtocol, AMegabyteOfSegmentEndsIsCountedButListedOnlyUpToItsBound) {
    const QString flood(1024 * 1024, QChar(u'\r'));
    const TDedalusObservation read = TDedalusOrmawebProtocol::ParseMessage(flood);
    ASSERT_EQ(read.parameters.size(), TDedalusOrmawebProtocol::kShownParameters);
    // An empty segment still gives two blanks, one between each of its three empty parts.
    EXPECT_EQ(read.parameters.back(), "  ");
    EXPECT_EQ(read.parameterCount, 1024 * 1024 - 4);
}
