#pragma once

#include <QDate>
#include <QString>

// The daily CSV trace of the automatic alarms and the folder copy mode writes to, both
// in "zephlen/temp" under the drive root. Neither creates the folder.
class TPagerTrace {
public:
    static QString folder();
    // "DIDO_" + date as YYYY_MM_DD + ".csv" in the folder.
    static QString path(const QDate& date);
    // Creates the day's file, or empties it. Throws TIOError.
    static void clear(const QDate& date);
    // Appends time, "|", description, "|" and CR LF, creating the file when missing. Throws TIOError.
    static void append(const QDate& date, const QString& time, const QString& description);
};
