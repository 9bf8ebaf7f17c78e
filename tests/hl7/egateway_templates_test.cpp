/*
 * Checks the built-in gateway message templates. Alarm templates are checked per version, the
 * result template on its own, waveform editors after assembleWaveform turns them into wire
 * messages, and the CMS, file and recorded-trace editors line by line. The field helper splits a
 * segment at '|'. waveformSegments removes the framing that assembleWaveform adds. kChannels gives
 * each sample segment's expected rate and value range.
 */
#include "hl7/egateway_templates.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <map>

#include "hl7/egateway_protocol.h"
#include "platform/errors.h"

namespace {

// Sections are counted from 0, so in an MSH segment section 0 is "MSH" and section 8 is the
// message type. An n past the last '|' gives an empty string.
QString field(const QString& segment, int n) {
    return segment.section(QLatin1Char('|'), n, n);
}

// rate is samples per second and must match field 5 of the segment after the samples. low and high
// bound each sample inclusively.
struct TChannel {
    int rate;
    int low;
    int high;
};

// Sample rate and value range by channel code.
const std::map<QString, TChannel> kChannels = {
    {"150032^MDC_PRESS_BLD_ART^MDC", {128, 76, 121}},     {"150452^MDC_PULS_OXIM_PLETH^MDC", {256, 0, 90}},
    {"131330^MDC_ECG_ELEC_POTL_II^MDC", {256, -40, 208}}, {"151780^MDC_IMPED_TTHOR^MDC", {128, -30, 56}},
    {"151700^MDC_CONC_AWAY_CO2^MDC", {256, 2, 38}},
};

// The segments a waveform editor goes out as.
QStringList waveformSegments(const QString& editor) {
    // The message must end with CR FS LF. chop removes those three characters and mid(1) drops the
    // first character, leaving segments joined by CR LF. For example "\vA\r\nB\r\x1c\n" becomes
    // "A\r\nB" and splits into "A" and "B".
    QString message = TeGatewayProtocol::assembleWaveform(TeGatewayTemplates::editor(editor));
    // EXPECT rather than ASSERT, since a fatal assertion cannot return a value. The editor name is
    // streamed so a failure shows which editor it was.
    EXPECT_TRUE(message.endsWith(QStringLiteral("\r\x1c\n"))) << qPrintable(editor);
    message.chop(3);
    return message.mid(1).split(QStringLiteral("\r\n"));
}

}  // namespace

// Every existing version must give a non-empty list that starts with the expected MSH header, has
// message type ORU^R40 and version 2.6, and holds no empty segment. Versions 6 and 8 must throw
// instead.
TEST(EGatewayTemplates, EveryBuiltInAlarmIsAnOruR40OfVersion26) {
    // 6 is left out on purpose: it has no template and is checked to throw below.
    for (int version : {0, 1, 2, 3, 4, 5, 7}) {
        SCOPED_TRACE(version);
        const QStringList segments = TeGatewayTemplates::alarm(version);
        ASSERT_FALSE(segments.isEmpty());
        EXPECT_TRUE(segments[0].startsWith(QStringLiteral("MSH|^~\\&|MINDRAY_EGATEWAY^")));
        EXPECT_EQ(field(segments[0], 8), QStringLiteral("ORU^R40^ORU_R40"));
        EXPECT_EQ(field(segments[0], 11), QStringLiteral("2.6"));
        for (const QString& segment : segments) EXPECT_FALSE(segment.isEmpty());
    }
    EXPECT_THROW(TeGatewayTemplates::alarm(6), TError);
    EXPECT_THROW(TeGatewayTemplates::alarm(8), TError);
}

// Version 2 is version 1 plus three segments starting at a second OBR. Version 5 has its state and
// mode placeholders filled with fixed text.
TEST(EGatewayTemplates, VersionsDifferAsTheGatewayGenerationsDo) {
    const QStringList v1 = TeGatewayTemplates::alarm(1);
    const QStringList v2 = TeGatewayTemplates::alarm(2);
    EXPECT_EQ(v1.size(), 11);
    ASSERT_EQ(v2.size(), 14);
    EXPECT_EQ(v2.mid(0, 11), v1);
    EXPECT_TRUE(v2[11].startsWith(QStringLiteral("OBR|2||5351^")));

    // Joined with '\n' so that contains() searches every segment in one call.
    const QString v5 = TeGatewayTemplates::alarm(5).join('\n');
    EXPECT_FALSE(v5.contains(QStringLiteral("$ALARMSTATE$")));
    EXPECT_FALSE(v5.contains(QStringLiteral("$ALARMMODE$")));
    EXPECT_TRUE(v5.contains(QStringLiteral("|1.7.4.147842.3|start||||||F")));
    EXPECT_TRUE(v5.contains(QStringLiteral("|1.7.4.147842.4|active||||||F")));

    // Expected segment counts per version, for example 9 for version 0 and 13 for version 7.
    const std::map<int, int> sizes = {{0, 9}, {3, 11}, {4, 11}, {5, 11}, {7, 13}};
    for (const auto& [version, size] : sizes)
        EXPECT_EQ(TeGatewayTemplates::alarm(version).size(), size) << version;
    // Version 3's ninth segment still carries the $SOUND$ placeholder inside its value.
    EXPECT_EQ(TeGatewayTemplates::alarm(3)[8],
              QStringLiteral("OBX|5|ST|68483^MDC_ATTR_ALARM_INACTIVATION_STATE^MDC|"
                             "1.0.0.$SOUND$.5|||||||R"));
    // The caption at index 3 contains two spaces, and the comparison is exact.
    EXPECT_EQ(TeGatewayTemplates::versionCaptions().at(3), QStringLiteral("eGateway  7.1"));
}

// The result template has 17 segments. PV1 carries department, room and bed placeholders in one
// component list, and the last segment is OBX 13.
TEST(EGatewayTemplates, ResultIsAnOruR01WithTheLocationInPv1) {
    const QStringList result = TeGatewayTemplates::result();
    ASSERT_EQ(result.size(), 17);
    EXPECT_EQ(field(result[0], 8), QStringLiteral("ORU^R01^ORU_R01"));
    EXPECT_EQ(result[2], QStringLiteral("PV1||I|$DEPARTMENT$^$ROOM$^$BED$"));
    EXPECT_TRUE(result[4].endsWith(QStringLiteral("^BIG_DIPPER^mindray.com^DNS")));
    EXPECT_TRUE(result[16].startsWith(QStringLiteral("OBX|13|NM|188736^MDC_MASS_BODY_ACTUAL^MDC|")));
}

// For each waveform editor the assembled message must have the given segment count and a size
// within bounds. Every segment whose field 2 is "NA" is a channel of samples: its code must be
// known, the next segment must give its rate, and it must hold six seconds of integer samples
// within range.
TEST(EGatewayTemplates, WaveformsCarrySixSecondsPerChannelWithinTheirRanges) {
    struct Case {
        const char* editor;
        int segments;
        int channels;
        qsizetype minBytes;
    };
    const Case cases[] = {
        {"ART_WF", 24, 3, 14000},  {"RR_WF", 24, 3, 14000},    {"HR_WF", 36, 3, 14000},
        {"T1_WF", 24, 3, 14000},   {"EtCO2_WF", 24, 3, 14000}, {"NIBP_WF", 24, 3, 14000},
        {"SpO2_WF", 24, 3, 14000}, {"test_WF", 24, 2, 16000},
    };
    // Anchored at both ends, so text such as "12a" or an empty sample fails.
    const QRegularExpression integer(QStringLiteral("^-?\\d+$"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.editor);
        const QStringList lines = TeGatewayTemplates::editor(QLatin1String(c.editor));
        // Sample runs are stored over two or three editor lines.
        EXPECT_GT(lines.size(), c.segments + c.channels);
        const QStringList segments = waveformSegments(QLatin1String(c.editor));
        ASSERT_EQ(segments.size(), c.segments);
        EXPECT_EQ(field(segments[0], 8), QStringLiteral("ORU^R40^ORU_R40"));
        // The size is counted over the segments joined by CR LF, without the framing characters.
        // It must lie between the case's minimum and 17000.
        const qsizetype bytes = segments.join(QStringLiteral("\r\n")).size();
        EXPECT_GE(bytes, c.minBytes);
        EXPECT_LE(bytes, 17000);

        int channels = 0;
        for (int i = 0; i < segments.size(); ++i) {
            // Only segments whose field 2 is "NA" count as sample channels; every other segment is
            // skipped.
            if (field(segments[i], 2) != QStringLiteral("NA")) continue;
            ++channels;
            const QString code = field(segments[i], 3);
            ASSERT_EQ(kChannels.count(code), 1u) << qPrintable(code);
            const TChannel channel = kChannels.at(code);
            // The segment right after each sample segment must hold that channel's rate in field
            // 5.
            EXPECT_EQ(field(segments[i + 1], 5).toInt(), channel.rate) << "rate segment follows the samples";
            const QStringList samples = field(segments[i], 5).split(QLatin1Char('^'));
            // Six seconds per channel: a 256 per second channel needs 6 × 256 = 1536 '^'-separated
            // samples, and a 128 per second channel needs 768.
            ASSERT_EQ(samples.size(), 6 * channel.rate);
            for (const QString& sample : samples) {
                ASSERT_TRUE(integer.match(sample).hasMatch()) << qPrintable(sample);
                const int value = sample.toInt();
                // Samples equal to 32767 are exempt from the range check; every other sample must
                // lie within low..high.
                if (value != 32767) {
                    EXPECT_GE(value, channel.low);
                    EXPECT_LE(value, channel.high);
                }
            }
        }
        EXPECT_EQ(channels, c.channels);
    }
}

// The CMS template has twelve lines, the last one empty, and no '$' placeholder left. The file
// template must give exactly the same lines.
TEST(EGatewayTemplates, CmsAndFileTemplatesHaveTwelveLinesTheLastEmpty) {
    const QStringList cms = TeGatewayTemplates::editor(QStringLiteral("test_CMS"));
    ASSERT_EQ(cms.size(), 12);
    EXPECT_EQ(cms[11], QString());
    EXPECT_FALSE(cms.join('\n').contains(QLatin1Char('$')));
    EXPECT_EQ(TeGatewayTemplates::editor(QStringLiteral("test_fromfile")), cms);
    // The empty last line appears as a bare CR LF just before the closing CR FS LF.
    EXPECT_TRUE(TeGatewayProtocol::assembleWaveform(cms).endsWith(QStringLiteral("|ST||||||R\r\n\r\x1c\n")));
}

// The recorded trace has 139 lines. Ten R01 messages with known control ids must be found, and
// there must be twenty lines that hold only FS.
TEST(EGatewayTemplates, RecordedTraceHasTenExchangesOnItsLines) {
    const QStringList trace = TeGatewayTemplates::editor(QStringLiteral("MemoResults"));
    ASSERT_EQ(trace.size(), 139);
    QStringList ids;
    int fsLines = 0;
    for (const QString& line : trace) {
        // Section 9 of an MSH segment is the message control id; only R01 messages are collected.
        if (line.startsWith(QStringLiteral("MSH|")) && field(line, 8) == QStringLiteral("ORU^R01^ORU_R01"))
            ids << field(line, 9);
        if (line == QStringLiteral("\x1c")) ++fsLines;
    }
    EXPECT_EQ(ids, (QStringList{"63075", "63105", "63138", "63175", "63203", "63234", "63271", "63302",
                                "63330", "63368"}));
    // Twenty lines holding only FS, twice the number of R01 messages found.
    EXPECT_EQ(fsLines, 20);
    EXPECT_EQ(trace[0], QStringLiteral("07.55.03.917: RX:\x0b"));
    EXPECT_TRUE(trace[9].endsWith(QStringLiteral(": TX:\x0b")));
    EXPECT_EQ(trace[3], QStringLiteral("PV1||I|CARDIOC^^765"));
    EXPECT_TRUE(trace[138] == QStringLiteral("\x1c"));
}
