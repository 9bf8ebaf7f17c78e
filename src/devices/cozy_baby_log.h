#pragma once

#include <QDateTime>
#include <QString>

// The receiver's daily log: "log" beside the executable (or in the per-user data folder, as
// TAppContext::pathOrUserData decides), one file per day,
// one "hh:nn:ss:" stamped line per call. Safe from any thread: lines are written
// whole and one at a time, and are in the file when the call returns.
class TCozyBabyLog {
public:
    // Raises TIOError when the file cannot be written in either place.
    static void writemsg(const QString& s);

    // The folder beside the executable, or "log" in the per-user data folder when the executable
    // is installed, its folder cannot be written or "log" cannot be made there.
    static QString folder();
    // "CozyBaby_dd_mm_yyyy.log" in folder().
    static QString filePath(const QDateTime& at);
};
