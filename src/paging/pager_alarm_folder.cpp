/*
 * Lists, reads and filters captured alarm files in a folder given as text, possibly a Windows
 * path, and keeps the code list that the automatic cycle follows. Folder text is completed with a
 * separator and mapped through TAppContext::localPath before any file access.
 */
#include "paging/pager_alarm_folder.h"

#include <QDir>
#include <QFileInfo>

#include "core/text_lines.h"
#include "platform/app_context.h"
#include "platform/errors.h"

namespace {

QStringList words(const QString& commaSeparated) {
    // Pieces are not trimmed, so " VPC" keeps its leading space and matches only with it.
    QStringList found;
    for (const QString& word : commaSeparated.split(QLatin1Char(',')))
        if (!word.isEmpty()) found << word.toUpper();
    return found;
}

}  // namespace

QString TPagerAlarmFolder::completeFolder(const QString& folderText) {
    if (folderText.isEmpty() || folderText.endsWith(QLatin1Char('\\')) ||
        folderText.endsWith(QLatin1Char('/')))
        return folderText;
    return folderText + QLatin1Char('\\');
}

namespace {

QDir folderOf(const QString& folderText) {
    const QString mapped = TAppContext::localPath(TPagerAlarmFolder::completeFolder(folderText));
    const qsizetype slash = mapped.lastIndexOf(QLatin1Char('/'));
    // The folder is the mapped path up to its last slash; a path with no slash reads the current
    // directory.
    return QDir(slash < 0 ? QStringLiteral(".") : mapped.left(slash + 1));
}

}  // namespace

QStringList TPagerAlarmFolder::list(const QString& folderText) {
    return folderOf(folderText)
        .entryList({QStringLiteral("ALARM*.xml")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

bool TPagerAlarmFolder::exists(const QString& folderText) {
    return folderOf(folderText).exists();
}

QString TPagerAlarmFolder::filePath(const QString& folderText, const QString& name) {
    return TAppContext::localPath(completeFolder(folderText) + QLatin1Char('\\') + name);
}

QStringList TPagerAlarmFolder::readLines(const QString& path) {
    const QFileInfo info(path);
    // Only an existing file is measured; a missing one goes on to the reader.
    if (info.exists() && info.size() > kMaxFileSize)
        throw TIOError(QStringLiteral("Cannot read alarm file \"%1\": larger than %2 bytes")
                           .arg(path)
                           .arg(kMaxFileSize));
    return TTextLines::readFile(path);
}

QString TPagerAlarmFolder::alarmText(const QStringList& lines) {
    QString text;
    for (const QString& line : lines) text += line + QLatin1Char('\r');
    return text;
}

bool TPagerAlarmFolder::admits(const QString& alarmText, const QString& lastLine,
                               const TPagerAlarmFilter& filter) {
    for (const char* refused : {"CancelPagerNotification", "Heartbeat", "Silence|"})
        if (alarmText.contains(QLatin1String(refused))) return false;
    if (filter.onlyImages && !lastLine.toLower().contains(QLatin1String("imagedata"))) return false;
    const QString upper = alarmText.toUpper();
    // Exclusion needs a "|" right before the word: with "VPC" excluded, "|VPC" refuses the alarm
    // but "XVPC" alone does not.
    for (const QString& word : words(filter.exclude))
        if (upper.contains(QLatin1Char('|') + word)) return false;
    // The filter matches anywhere, without regard to case: "ips4" admits a text holding "IPS4". An
    // empty filter admits nothing.
    for (const QString& word : words(filter.filter))
        if (upper.contains(word)) return true;
    return false;
}

// Presence is a substring test on the joined text: with "|ABC" already there, code "AB" is not
// added.
void TPagerAlarmFolder::addCode(QStringList& codes, QString& codeList, const QString& code) {
    // Every empty code is added: it takes its turn in the cycle, which sends the first alarm.
    if (!code.isEmpty() && codeList.contains(code)) return;
    codeList += QLatin1Char('|') + code;
    codes << code;
}

int TPagerAlarmFolder::firstWith(const QStringList& alarms, const QString& code) {
    if (code.isEmpty()) return -1;
    for (int i = 0; i < alarms.size(); ++i)
        if (alarms.at(i).contains(code)) return i;
    return -1;
}
