#pragma once

#include <QString>
#include <QStringList>

// The text the eGateway alarm channel ships with, compiled in from resources/hl7.
class TeGatewayTemplates {
public:
    // Version entries with a meaning of their own.
    static constexpr int kNormalVersion = 3;
    static constexpr int kInitialVersion = 4;
    static constexpr int kTraceVersion = 6;
    static constexpr int kTesterVersion = 7;
    static constexpr int kVersionCount = 8;

    // Captions of the version entries, in entry order.
    static QStringList versionCaptions();
    // The segments of the built-in alarm template of a version entry (0 to 5 and 7).
    // Throws TError for the trace entry and for entries out of range.
    static QStringList alarm(int version);
    // The segments of the result template.
    static QStringList result();

    // The hidden editors and memos that hold multi-line text, by control name.
    static QStringList editorNames();
    // The initial lines of one of them ("HR_WF", "test_fromfile", "MemoResults"...).
    static QStringList editor(const QString& name);
};
