#pragma once

#include <QString>
#include <QStringList>

// What the manual alarm takes from the form.
struct TPagerManualFields {
    QString bed;
    QString name;
    QString patientId;
    QString alarm;
    QString bedId;
    QString department;
};

// The text work of the pager gateway: filling templates, reading elements out of a
// notification and rewriting automatic alarms. Plain text in, plain text out.
class TPagerProtocol {
public:
    // The entries of the status list, the first selected initially.
    static QStringList statusEntries();
    // Empty for the "<empty>" entry (any entry holding "empty"), else the entry's first character.
    static QString statusLetter(const QString& entry);
    // The placeholders in their order, each at every occurrence, then the status letter.
    static QString fillManual(const QString& aTemplate, const TPagerManualFields& fields,
                              const QString& statusEntry);

    // The text between the first "<RequestID>" and the next "<"; empty without one.
    static QString requestId(const QString& message);
    // The text of the first Description element, from after "<Description>" to the next "<".
    static QString description(const QString& message);
    // As the status label finds it: from after the first "ption>" to the next "<".
    static QString labelDescription(const QString& message);

    // Decimal digits after optional blanks and a sign, up to the first other character;
    // 0 when there are none (or too many to hold).
    static int leadingInteger(const QString& text);
    // Seconds between automatic alarms: the whole number in the text, 30 when it is none
    // or not a usable timer interval.
    static int automaticSeconds(const QString& text);
    // "007", "042"; the plain number from 100 on.
    static QString bedText(int bed);
    // "ICU-001" of the sample bed rewritten to the bed, then every "VELMORAX|" to the send time.
    static QString rewriteAutomatic(const QString& alarm, const QString& bedText, const QString& time);

    // What follows the third "|" of a description (the last one with fewer bars); the whole
    // text without a bar.
    static QString alarmCode(const QString& description);
};
