/*
 * Builds and rewrites the eGateway message texts. A fixed table maps waveform list entries to
 * editor and display names; assembleWaveform frames template lines into one message;
 * nextTraceMessage pulls the next message out of trace lines, advancing a caller-owned counter.
 * The phase rewrites and the two fill functions then replace tokens and placeholders in the text.
 */
#include "hl7/egateway_protocol.h"

#include <array>

#include "hl7/mllp.h"

namespace {

// Lines at least this long are joined to the next line with no segment end, unless that next line
// holds "OBX".
constexpr int kGlueLength = 610;

struct TWaveformEntry {
    const char* entry;
    const char* editor;
    const char* name;
};

// The order is the combo box's order: an entry's index selects its editor and name.
constexpr std::array<TWaveformEntry, 9> kWaveforms = {{
    {"HR/PR", "HR_WF", "HR"},
    {"Art", "ART_WF", "Art"},
    {"T1", "T1_WF", "T1"},
    {"EtCO2", "EtCO2_WF", "EtCO2"},
    {"RR", "RR_WF", "RR"},
    {"NIBP", "NIBP_WF", "NIBP"},
    {"SpO2", "SpO2_WF", "SpO2"},
    {"Testing", "test_WF", "Testing"},
    {"CMS disconnection", "test_CMS", "CMS disconnection"},
}};

bool startsMessage(const QString& line) {
    // A line holding "MSH|" starts a message unless it is an "ACK^R01" line.
    return line.contains(QLatin1String("MSH|")) && !line.contains(QLatin1String("ACK^R01"));
}

QString& replace(QString& text, const char* token, const QString& value) {
    // Replaces every occurrence, matching case exactly.
    return text.replace(QLatin1String(token), value, Qt::CaseSensitive);
}

}  // namespace

QStringList TeGatewayProtocol::waveformEntries() {
    QStringList entries;
    for (const TWaveformEntry& waveform : kWaveforms) entries << QLatin1String(waveform.entry);
    return entries;
}

TeGatewayWaveform TeGatewayProtocol::waveformFor(int entry) {
    const TWaveformEntry& waveform =
        entry >= 0 && entry < static_cast<int>(kWaveforms.size()) ? kWaveforms[entry] : kWaveforms[0];
    return {QLatin1String(waveform.editor), QLatin1String(waveform.name)};
}

QString TeGatewayProtocol::waveformNotice(const QString& aWavename) {
    // "fromFile" contains "File" and gives "Sent fromFile"; "HR" gives "Sent Waveform HR".
    return aWavename.contains(QLatin1String("File")) ? QStringLiteral("Sent ") + aWavename
                                                     : QStringLiteral("Sent Waveform ") + aWavename;
}

QString TeGatewayProtocol::assembleWaveform(const QStringList& lines) {
    // An empty list gives just the start block; ["MSH|a", "OBX|b"] gives start block, "MSH|a",
    // segment end, "OBX|b", waveform end.
    QString result{QChar(TMllp::kStartBlock)};
    for (qsizetype i = 0; i < lines.size(); ++i) {
        result += lines[i];
        if (i == lines.size() - 1) {
            result += QLatin1String(TMllp::kWaveformEnd);
        } else if (lines[i].size() < kGlueLength || lines[i + 1].contains(QLatin1String("OBX"))) {
            result += QLatin1String(TMllp::kSegmentEnd);
        }
    }
    return result;
}

// The counter holds the index of the last line used and is pre-incremented, so reading starts at
// lines[counter + 1]; lines before the next message start are skipped.
QString TeGatewayProtocol::nextTraceMessage(const QStringList& lines, qint32& counter) {
    bool started = false;
    QString message;
    while (true) {
        ++counter;
        // When lines run out, whatever was gathered is returned, empty if no message started, and
        // the counter stays at or past the end.
        if (counter < 0 || counter >= lines.size()) return message;
        QString line = lines[counter];
        if (startsMessage(line)) started = true;
        if (!started) continue;
        // The separator is tested on the raw line, before Clean drops every character below 0x20.
        const bool seen = line.contains(QChar(TMllp::kFileSeparator));
        line = Clean(line);
        // A new message start inside the gathering restarts the message and discards what came
        // before it.
        if (startsMessage(line)) {
            message = QChar(TMllp::kStartBlock) + line + QLatin1String(TMllp::kSegmentEnd);
        } else if (seen) {
            message += line + QLatin1String(TMllp::kTemplateEnd);
        } else {
            message += line + QLatin1String(TMllp::kSegmentEnd);
        }
        // A line with the separator ends the message, so the next call continues after it.
        if (seen) return message;
    }
}

QString TeGatewayProtocol::Clean(const QString& aStr) {
    QString result;
    result.reserve(aStr.size());
    for (QChar c : aStr)
        if (c.unicode() >= 0x20) result += c;
    return result;
}

QString TeGatewayProtocol::rewriteTracePhase(QString message, bool started) {
    // Both directions are rewritten, so a trace message ends in the requested phase whatever phase
    // it was recorded in.
    if (started) {
        replace(message, "|end|", QStringLiteral("|start|"));
        replace(message, "|inactive|", QStringLiteral("|active|"));
    } else {
        replace(message, "|start|", QStringLiteral("|end|"));
        replace(message, "|active|", QStringLiteral("|inactive|"));
    }
    return message;
}

QString TeGatewayProtocol::rewriteFilePhase(QString message, bool started) {
    if (started) {
        replace(message, "|end|", QStringLiteral("|start|"));
        // Unlike the trace rewrite, "|reset|" also becomes "|start|" when starting; going back
        // does not restore it.
        replace(message, "|reset|", QStringLiteral("|start|"));
        replace(message, "|inactive|", QStringLiteral("|active|"));
    } else {
        replace(message, "|start|", QStringLiteral("|end|"));
        replace(message, "|active|", QStringLiteral("|inactive|"));
    }
    return message;
}

QString TeGatewayProtocol::sound(TeGatewayStatus status) {
    // AlarmFromFile has no sound code; fillAlarm then leaves any $SOUND$ in the file's message as
    // it stands.
    switch (status) {
        case TeGatewayStatus::Alarm:
        case TeGatewayStatus::AlarmWithWaveform:
            return QStringLiteral("150456");
        case TeGatewayStatus::Pause:
            return QStringLiteral("202752");
        case TeGatewayStatus::Silence:
            return QStringLiteral("202822");
        case TeGatewayStatus::AlarmFromFile:
            break;
    }
    return {};
}

QString TeGatewayProtocol::fillAlarm(QString message, const TeGatewayFields& fields, TeGatewayStatus status,
                                     bool started) {
    // Each placeholder is replaced wherever it appears; for example a true started gives "start"
    // and "active".
    replace(message, "$EVENTCODE$", fields.alarmEvent);
    replace(message, "$PARAMETERCODE$", fields.parameterCode);
    replace(message, "$BED$", fields.bed);
    replace(message, "$ROOM$", fields.room);
    replace(message, "$DEPARTMENT$", fields.department);
    if (status != TeGatewayStatus::AlarmFromFile) replace(message, "$SOUND$", sound(status));
    replace(message, "$ALARMSTATE$", started ? QStringLiteral("start") : QStringLiteral("end"));
    replace(message, "$ALARMMODE$", started ? QStringLiteral("active") : QStringLiteral("inactive"));
    return message;
}

QString TeGatewayProtocol::fillResult(QString message, const TeGatewayFields& fields) {
    // Results take only the location and code placeholders; phase and sound placeholders are left
    // as they are.
    replace(message, "$BED$", fields.bed);
    replace(message, "$ROOM$", fields.room);
    replace(message, "$DEPARTMENT$", fields.department);
    replace(message, "$EVENTCODE$", fields.alarmEvent);
    replace(message, "$PARAMETERCODE$", fields.parameterCode);
    return message;
}
