#pragma once

#include <QDateTime>
#include <QString>

// The receiver's daily log: "log" beside the executable, one file per day,
// one "hh:nn:ss:" stamped line per call. Safe from any thread: lines are written
// whole and one at a time, and are in the file when the call returns.
class TCozyBabyLog {
public:
    // Raises TIOError when the file cannot be written.
    static void writemsg(const QString& s);

    // The folder beside the executable, or the drive root when it cannot be made.
    static QString folder();
    // "CozyBaby_dd_mm_yyyy.log" in folder().
    static QString filePath(const QDateTime& at);
};
