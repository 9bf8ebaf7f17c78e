/*
 * Checks the pure functions behind the eGateway panel: how waveform lines are glued and framed,
 * how a recorded trace is cut into messages, how phase fields are rewritten, and in which order
 * alarm and result placeholders are filled. Several cases show that replacement is sequential, so
 * text put in by one placeholder can be replaced by a later one.
 */
#include "hl7/egateway_protocol.h"

#include <gtest/gtest.h>

#include "hl7/egateway_templates.h"

namespace {

// Lines one character short of, and exactly at, the 610-character length that allows gluing.
const QString k609(609, QLatin1Char('9'));
const QString k610(610, QLatin1Char('0'));

QString segmentControlId(const QString& message) {
    // Field 9 of the bar-split message is MSH-10, the control ID.
    return message.section(QLatin1Char('|'), 9, 9);
}

}  // namespace

TEST(EGatewayProtocol, WaveformLinesAreGluedOnlyAfter610CharactersAndBeforeANonObxLine) {
    struct Case {
        const char* name;
        QStringList lines;
        QString message;
    };
    const QString vt(QChar(0x0b));
    // A line is appended to the previous one without CR LF when that previous line, on its own,
    // has at least 610 characters and the new line is not an OBX line. The message opens with VT
    // and closes with CR FS LF; no lines at all gives VT alone.
    const Case cases[] = {
        {"609 then run",
         {k609, QStringLiteral("123"), QStringLiteral("OBX|2")},
         vt + k609 + "\r\n123\r\nOBX|2\r\x1c\n"},
        {"610 then run",
         {k610, QStringLiteral("123"), QStringLiteral("OBX|2")},
         vt + k610 + "123\r\nOBX|2\r\x1c\n"},
        {"610 then two runs",
         {k610, k610, QStringLiteral("4"), QStringLiteral("OBX|2")},
         vt + k610 + k610 + "4\r\nOBX|2\r\x1c\n"},
        {"610 then OBX", {k610, QStringLiteral("OBX|2")}, vt + k610 + "\r\nOBX|2\r\x1c\n"},
        {"610 last", {QStringLiteral("MSH"), k610}, vt + "MSH\r\n" + k610 + "\r\x1c\n"},
        {"empty last line", {QStringLiteral("MSH"), QString()}, vt + "MSH\r\n\r\x1c\n"},
        {"no lines", {}, vt},
    };
    for (const Case& c : cases) EXPECT_EQ(TeGatewayProtocol::assembleWaveform(c.lines), c.message) << c.name;
}

TEST(EGatewayProtocol, BuiltInTraceReplaysTenMessagesThenNothing) {
    const QStringList trace = TeGatewayTemplates::editor(QStringLiteral("MemoResults"));
    const QStringList ids = {"63075", "63105", "63138", "63175", "63203",
                             "63234", "63271", "63302", "63330", "63368"};
    // counter is the trace line index carried across calls, and it must start at 0.
    qint32 counter = 0;
    for (const QString& id : ids) {
        SCOPED_TRACE(id.toStdString());
        const QString message = TeGatewayProtocol::nextTraceMessage(trace, counter);
        ASSERT_TRUE(message.startsWith(QStringLiteral("\x0bMSH|^~\\&|MINDRAY_EGATEWAY^")));
        EXPECT_EQ(segmentControlId(message), id);
        // Seven segments, the FS line cleaned to nothing: CR LF CR FS CR at the end.
        EXPECT_EQ(message.count(QStringLiteral("\r\n")), 7);
        EXPECT_TRUE(message.endsWith(QStringLiteral("\r\n\r\x1c\r")));
        EXPECT_FALSE(message.contains(QStringLiteral("ACK^R01")));
        EXPECT_FALSE(message.contains(QStringLiteral("RX:")));
        EXPECT_EQ(trace[counter], QStringLiteral("\x1c")) << "left on the FS line";
    }
    // Once the tenth message is taken, the counter reaches the trace size; every further call
    // returns an empty string and still advances the counter by one.
    EXPECT_EQ(TeGatewayProtocol::nextTraceMessage(trace, counter), QString());
    EXPECT_EQ(counter, trace.size());
    EXPECT_EQ(TeGatewayProtocol::nextTraceMessage(trace, counter), QString());
    EXPECT_EQ(counter, trace.size() + 1) << "keeps growing once exhausted";
}

TEST(EGatewayProtocol, TraceLinesAreCleanedAndMessagesWithoutTheirFsLineEndUnframed) {
    struct Case {
        const char* name;
        QStringList trace;
        QStringList messages;
    };
    // Lines before the first MSH are skipped and acknowledgement messages are dropped. VT, tab, CR
    // and FS are stripped from each line, and a line holding FS ends the message with CR FS CR.
    const Case cases[] = {
        {"FS at the end of the last segment",
         {"h", "x", "\x0bMSH|1\t", "PID|2\x1c\r", "MSH|^~\\&|X||||t||ACK^R01|1", "\x1c", "MSH|3", "\x1c"},
         {"\x0bMSH|1\r\nPID|2\r\x1c\r", "\x0bMSH|3\r\n\r\x1c\r", ""}},
        {"last message without FS",
         {"h", "MSH|1", "\x1c", "MSH|2", "PID|2"},
         {"\x0bMSH|1\r\n\r\x1c\r", "\x0bMSH|2\r\nPID|2\r\n", ""}},
        // Without FS lines nothing ends a message: a later MSH starts it afresh, so the last one is
        // sent with the lines that followed it.
        {"no FS lines at all",
         {"h: RX:", "MSH|1", "PID|1", "h: TX:", "MSH|^~\\&|X||||t||ACK^R01|1", "MSA|AA|1", "h: RX:", "MSH|2",
          "PID|2", "h: TX:"},
         {"\x0bMSH|2\r\nPID|2\r\nh: TX:\r\n", ""}},
        {"nothing but headers", {"h: RX:", "x"}, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qint32 counter = 0;
        for (const QString& expected : c.messages)
            EXPECT_EQ(TeGatewayProtocol::nextTraceMessage(c.trace, counter), expected);
    }
}

TEST(EGatewayProtocol, PhaseRewritesChangeOnlyWholeFieldValues) {
    // A worked file rewrite with started: end becomes start, then reset becomes start, then
    // inactive becomes active, giving |start|start|active|start|active|started|. started is
    // untouched because only whole fields between bars match.
    const QString message = QStringLiteral("|end|reset|inactive|start|active|started|");
    struct Case {
        bool file;
        bool started;
        QString result;
    };
    // Each rewrite runs over the result of the one before.
    const Case cases[] = {
        {true, true, QStringLiteral("|start|start|active|start|active|started|")},
        {true, false, QStringLiteral("|end|reset|inactive|end|inactive|started|")},
        {false, true, QStringLiteral("|start|reset|active|start|active|started|")},
        {false, false, QStringLiteral("|end|reset|inactive|end|inactive|started|")},
    };
    // The trace rewrite turns end and inactive into start and active but leaves reset alone.
    // Stopping turns start and active into end and inactive for both rewrites, and matching is
    // case-sensitive, so Start and ACTIVE survive.
    for (const Case& c : cases) {
        EXPECT_EQ(c.file ? TeGatewayProtocol::rewriteFilePhase(message, c.started)
                         : TeGatewayProtocol::rewriteTracePhase(message, c.started),
                  c.result)
            << c.file << c.started;
    }
    EXPECT_EQ(TeGatewayProtocol::rewriteFilePhase(QStringLiteral("OBX|3|ST|x|1.3|reset||R"), true),
              QStringLiteral("OBX|3|ST|x|1.3|start||R"));
    EXPECT_EQ(TeGatewayProtocol::rewriteTracePhase(QStringLiteral("OBX|3|ST|x|1.3|reset||R"), true),
              QStringLiteral("OBX|3|ST|x|1.3|reset||R"));
    EXPECT_EQ(TeGatewayProtocol::rewriteFilePhase(QStringLiteral("|Start|ACTIVE|"), false),
              QStringLiteral("|Start|ACTIVE|"));
    // Within one rewrite, matches do not share a bar.
    EXPECT_EQ(TeGatewayProtocol::rewriteTracePhase(QStringLiteral("|end|end|"), true),
              QStringLiteral("|start|end|"));
}

// Sound codes by status: Alarm and waveform 150456, Pause 202752, Silence 202822, while the file
// load keeps $SOUND$. The lower-case $bed$ is never matched.
TEST(EGatewayProtocol, AlarmPlaceholdersFollowTheirFixedOrder) {
    const QString text = QStringLiteral(
        "$EVENTCODE$|$PARAMETERCODE$|$BED$|$ROOM$|$DEPARTMENT$|$SOUND$|$ALARMSTATE$|"
        "$ALARMMODE$|$bed$");
    struct Case {
        const char* name;
        TeGatewayFields fields;
        TeGatewayStatus status;
        bool started;
        QString result;
    };
    const TeGatewayFields defaults{"199684", "147842", "12345", "14", "CARDIO"};
    // Replacement runs in the order event code, parameter code, bed, room, department. In the last
    // case $EVENTCODE$ becomes $PARAMETERCODE$, which becomes $ROOM$ plus a space; then $BED$
    // becomes $ROOM$, every $ROOM$ becomes space 7 space, and $DEPARTMENT$ finally becomes
    // $EVENTCODE$, which stays.
    const Case cases[] = {
        {"alarm start", defaults, TeGatewayStatus::Alarm, true,
         "199684|147842|12345|14|CARDIO|150456|start|active|$bed$"},
        {"pause stop", defaults, TeGatewayStatus::Pause, false,
         "199684|147842|12345|14|CARDIO|202752|end|inactive|$bed$"},
        {"silence", defaults, TeGatewayStatus::Silence, true,
         "199684|147842|12345|14|CARDIO|202822|start|active|$bed$"},
        {"waveform", defaults, TeGatewayStatus::AlarmWithWaveform, true,
         "199684|147842|12345|14|CARDIO|150456|start|active|$bed$"},
        {"file keeps the sound token", defaults, TeGatewayStatus::AlarmFromFile, false,
         "199684|147842|12345|14|CARDIO|$SOUND$|end|inactive|$bed$"},
        {"later tokens typed in a box are replaced too, earlier ones stay",
         {"$PARAMETERCODE$", "$ROOM$ ", "$ROOM$", " 7 ", "$EVENTCODE$"},
         TeGatewayStatus::Alarm,
         true,
         " 7  | 7  | 7 | 7 |$EVENTCODE$|150456|start|active|$bed$"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TeGatewayProtocol::fillAlarm(text, c.fields, c.status, c.started), c.result) << c.name;
}

TEST(EGatewayProtocol, ResultPlaceholdersHaveTheirOwnOrder) {
    const QString text =
        QStringLiteral("PV1||I|$DEPARTMENT$^$ROOM$^$BED$|$EVENTCODE$|$PARAMETERCODE$|$SOUND$");
    // fillResult replaces bed, room, department, event code and parameter code in that order and
    // leaves $SOUND$. In the second case bed inserts $DEPARTMENT$, department turns both into
    // $EVENTCODE$, and the event code turns all three into E.
    EXPECT_EQ(TeGatewayProtocol::fillResult(text, {"199684", "147842", "12345", "14", "CARDIO"}),
              QStringLiteral("PV1||I|CARDIO^14^12345|199684|147842|$SOUND$"));
    // Bed before room, event code after department: a room holding "$BED$" keeps it, a
    // department holding "$EVENTCODE$" gets the code.
    EXPECT_EQ(TeGatewayProtocol::fillResult(text, {"E", "P", "$DEPARTMENT$", "$BED$", "$EVENTCODE$"}),
              QStringLiteral("PV1||I|E^$BED$^E|E|P|$SOUND$"));
}

TEST(EGatewayProtocol, WaveformEntriesPickTheirEditorAndName) {
    struct Case {
        int entry;
        const char* editor;
        const char* name;
        const char* notice;
    };
    // Entries -1 and 0 both give the HR_WF editor; each notice is Sent Waveform followed by the
    // name.
    const Case cases[] = {
        {-1, "HR_WF", "HR", "Sent Waveform HR"},
        {0, "HR_WF", "HR", "Sent Waveform HR"},
        {1, "ART_WF", "Art", "Sent Waveform Art"},
        {2, "T1_WF", "T1", "Sent Waveform T1"},
        {3, "EtCO2_WF", "EtCO2", "Sent Waveform EtCO2"},
        {4, "RR_WF", "RR", "Sent Waveform RR"},
        {5, "NIBP_WF", "NIBP", "Sent Waveform NIBP"},
        {6, "SpO2_WF", "SpO2", "Sent Waveform SpO2"},
        {7, "test_WF", "Testing", "Sent Waveform Testing"},
        {8, "test_CMS", "CMS disconnection", "Sent Waveform CMS disconnection"},
    };
    for (const Case& c : cases) {
        const TeGatewayWaveform waveform = TeGatewayProtocol::waveformFor(c.entry);
        EXPECT_EQ(waveform.editor, c.editor) << c.entry;
        EXPECT_EQ(waveform.name, c.name) << c.entry;
        EXPECT_EQ(TeGatewayProtocol::waveformNotice(waveform.name), c.notice) << c.entry;
    }
    EXPECT_EQ(TeGatewayProtocol::waveformNotice(QStringLiteral("fromFile")), QStringLiteral("Sent fromFile"));
    // Clean strips VT, tab, FS, CR and LF but keeps DEL and é. The literal is split so that the
    // hex digit A does not join the \x0b escape.
    EXPECT_EQ(TeGatewayProtocol::Clean(QStringLiteral("\x0b"
                                                      "A\tB\x1c\r\n\x7f\u00e9")),
              QStringLiteral("AB\x7f\u00e9"));
}
