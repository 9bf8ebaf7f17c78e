#pragma once

#include <QString>
#include <QStringList>

// The NK pager gateway's message templates, compiled in from resources/paging. A template
// is a line store: how it is read decides the bytes that go out.
class TPagerTemplates {
public:
    // The stored lines of the template named as its editor was ("MemoHttp", "MemoAll"...).
    // Throws TError for a name without a template.
    static QStringList lines(const QString& name);
    static QStringList names();

    // Every stored line followed by CR LF, the last one too.
    static QString asText(const QStringList& lines);
    // Stored line n (counted from 1) alone, no line end; empty when there is none.
    static QString oneLine(const QStringList& lines, int n);
    // All stored lines with nothing between them.
    static QString joined(const QStringList& lines);

    // Shortcuts on a template by name.
    static QString asText(const QString& name) { return asText(lines(name)); }
    static QString oneLine(const QString& name, int n) { return oneLine(lines(name), n); }
    static QString joined(const QString& name) { return joined(lines(name)); }
};
