#pragma once

#include <QByteArray>
#include <QString>

// Appends to log files kept open, so a line costs one write rather than an open
// and a close. Safe from any thread; the files close when the program ends.
class TAppendFiles {
public:
    // The bytes are in the file when this returns; raises TIOError when the file
    // can't be opened or written.
    static void append(const QString& aPath, const QByteArray& aBytes);
    // How many files are open now.
    static int openCount();
};
