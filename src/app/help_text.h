#pragma once

#include <QList>
#include <QString>

// What --help prints: the options and the actions, each row as the README's tables have it.
class THelpText {
public:
    struct TRow {
        QString name;
        QString text;
    };

    static QList<TRow> options();
    static QList<TRow> actions();
    static QString text();
};
