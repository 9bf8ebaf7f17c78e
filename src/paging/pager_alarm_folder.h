#pragma once

#include <QString>
#include <QStringList>

// Which captured alarms a folder scan admits.
struct TPagerAlarmFilter {
    bool onlyImages = true;
    // Comma-separated words; an alarm holding "|" and one of them is refused.
    QString exclude;
    // Comma-separated words; an alarm must hold one of them.
    QString filter;
};

// The folder of captured pager alarms ("ALARM*.xml") and the rules of its scan.
class TPagerAlarmFolder {
public:
    // Files larger than this are not read.
    static constexpr qint64 kMaxFileSize = 1 << 20;

    // The folder text ended by a separator, a "\\" added when it has none; empty stays empty.
    static QString completeFolder(const QString& folderText);
    // Names of the ordinary files (no folders, hidden or system files) named "ALARM", anything,
    // ".xml" in the completed folder text (a Windows path is mapped).
    // Names match without regard to case and come in name order, ignoring case.
    static QStringList list(const QString& folderText);
    // Whether the folder that list() reads is there.
    static bool exists(const QString& folderText);
    // The completed folder text, a separator and the name, mapped to this system.
    static QString filePath(const QString& folderText, const QString& name);
    // The lines of a file as the scan keeps them: each followed by CR. Throws TIOError when it
    // cannot be read or is too large.
    static QStringList readLines(const QString& path);
    static QString alarmText(const QStringList& lines);

    // Refuses cancels, heartbeats and silences (exact case), alarms without an image on their
    // last line when only images count, excluded words, and alarms the filter does not name.
    static bool admits(const QString& alarmText, const QString& lastLine, const TPagerAlarmFilter& filter);

    // Adds the code to the list unless it already occurs in the joined text; an empty code
    // never counts as present.
    static void addCode(QStringList& codes, QString& codeList, const QString& code);
    // The index of the first alarm holding the code; -1 when none does. No alarm holds an empty code.
    static int firstWith(const QStringList& alarms, const QString& code);
};
