#pragma once

#include <QString>
#include <QStringList>

// Entries of the "Status" group, in order.
enum class TeGatewayStatus { Alarm, Pause, Silence, AlarmWithWaveform, AlarmFromFile };

// The texts of the location and code boxes, as typed.
struct TeGatewayFields {
    QString alarmEvent;
    QString parameterCode;
    QString bed;
    QString room;
    QString department;
};

// A waveform template: the editor that holds it and its name in the traffic pane.
struct TeGatewayWaveform {
    QString editor;
    QString name;
};

// How the eGateway alarm channel turns its templates and traces into messages.
// Plain text in, text out.
class TeGatewayProtocol {
public:
    // The "ALARM" list entries, in order.
    static QStringList waveformEntries();
    // The template of a list entry; no entry picked (-1) counts as "HR/PR".
    static TeGatewayWaveform waveformFor(int entry);
    // What the traffic pane shows, as received, before a waveform or file alarm goes out.
    static QString waveformNotice(const QString& aWavename);

    // VT, the lines, then CR FS LF after the last. A line of 610 characters or more is
    // glued to the next one when that one holds no "OBX": a sample run the editor had
    // to break over several lines goes out as one segment.
    static QString assembleWaveform(const QStringList& lines);

    // The next message the trace shows as received, from the line after counter on;
    // counter is left on the line that ended it. Empty once the trace is exhausted.
    static QString nextTraceMessage(const QStringList& lines, qint32& counter);
    // The text without its characters below the blank.
    static QString Clean(const QString& aStr);

    // Phase and state of a replayed trace message, or of a loaded file, made to match
    // the alarm status; only whole field values change.
    static QString rewriteTracePhase(QString message, bool started);
    static QString rewriteFilePhase(QString message, bool started);

    // The "$SOUND$" value of a status; empty for a file, whose token stays.
    static QString sound(TeGatewayStatus status);
    // Alarm placeholders, every occurrence, in their fixed order: a box that holds a later
    // token gets it replaced too.
    static QString fillAlarm(QString message, const TeGatewayFields& fields, TeGatewayStatus status,
                             bool started);
    // Result placeholders, in the result's own order.
    static QString fillResult(QString message, const TeGatewayFields& fields);
};
