#pragma once

#include <QString>
#include <QStringList>

// What the receiver shows of one message.
struct TDedalusObservation {
    QString patientId;
    QString firstName;
    QString lastName;
    QString sex;
    QString birthDate;
    QString bedId;
    QString time;
    // One line per segment after the fourth: identifier, value, unit; the first
    // kShownParameters of them, out of parameterCount.
    QStringList parameters;
    qsizetype parameterCount = 0;

    bool operator==(const TDedalusObservation&) const = default;
};

// The Dedalus Ormaweb HL7 receiver's side of the exchange: a fixed acceptance
// for every message, and fields read by position as the receiver reads them.
class TDedalusOrmawebProtocol {
public:
    // Also the port taken when the port text is not a number.
    static constexpr quint16 kFallbackPort = 2023;
    // A message of a million segment ends is counted, not listed: the list stays quick to show.
    static constexpr qsizetype kShownParameters = 1000;

    // VT, MSH, CR, MSA, CR, FS, CR; the line write adds CR LF.
    static QString getResponse();

    // Segments are taken by position only (PID, PV1, OBR, then one parameter per
    // segment up to the last CR); a field that no "|" follows reads as empty.
    static TDedalusObservation ParseMessage(const QString& aMessage);
};
