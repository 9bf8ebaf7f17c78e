#pragma once

#include <QString>
#include <QStringList>

// The program's command line: options (starting with "--", anywhere) taken out,
// the rest kept as the positional arguments the instruments read.
struct TCommandLine {
    QStringList positional;
    bool headless = false;
    bool traffic = false;
    bool list = false;
    // --do actions and the lines of --script files, in the order given.
    QStringList actions;
    // Set when the command line cannot be used; the program then stops with status 2.
    QString error;

    static TCommandLine parse(const QStringList& arguments);
    // The non-comment lines of a script file; error set when it cannot be read.
    static QStringList readScript(const QString& path, QString& error);
};
