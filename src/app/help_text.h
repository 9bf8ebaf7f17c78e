#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What --help prints, and what the manual page is written from: the usage lines, then sections
// of rows. The arguments, options and actions are the README's tables row for row.
class THelpText {
public:
    struct TRow {
        QString name;
        QString text;
    };
    struct TSection {
        QString title;
        QList<TRow> rows;
    };

    static QStringList usage();
    static QList<TRow> arguments();
    static QList<TRow> options();
    static QList<TRow> actions();
    // Every section in the order printed: the tables, then exit status, files, environment, examples.
    static QList<TSection> sections();
    static QString text();
    // What --version prints: the version, then the copyright and licence.
    static QString versionText(const QString& version);
};
