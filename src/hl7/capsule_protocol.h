#pragma once

#include <QByteArray>
#include <QString>

// The panel values one alarm message is built from, as typed.
struct TCapsuleAlarmValues {
    QString department;
    QString bedId;
    QString alarmType;
    QString codeAlarm;
    QString value;
};

// The ORU^R01 alarm a Capsule SmartLinx DataCaptor sends: a fixed template whose
// five placeholders take the panel's trimmed values.
class TCapsuleProtocol {
public:
    // VT, five segments ended by CR LF but the last, ended by CR; then FS, CR.
    static const char* const HL7_CAPSULE_ALARM;

    // The template filled, each placeholder at all its occurrences, in a fixed order.
    static QString LoadAlarm(const TCapsuleAlarmValues& aValues);
    // The message as it goes out: 7-bit ('?' above 0x7F whatever MSH-18 says), CR LF appended.
    static QByteArray wire(const QString& aMessage);
};
