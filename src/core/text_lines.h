#pragma once

#include <QString>
#include <QStringList>

// Text as a line store holds it, and text files in the Windows-1252 code page.
class TTextLines {
public:
    // A line ends at CR, LF or CR LF; a line end at the very end adds no empty line.
    static QStringList split(const QString& text);

    // Throws TIOError when the file cannot be read.
    static QStringList readFile(const QString& path);
    // Each line followed by CR LF. Throws TIOError when the file cannot be written.
    static void writeFile(const QString& path, const QStringList& lines);
    // A text compiled into the program (":/..."). Throws TError when it is missing.
    static QStringList readResource(const QString& path);
};
