/*
 * Finds a day's eGateway log files by name pattern and turns each file into the list of messages
 * it received. readMessages opens and size-checks a file, then passes the bytes to messages, which
 * decodes them as Windows-1252, splits them with lines and keeps what message finds after each "
 * RX:" marker, in file order. The remaining helpers are independent of that path: completeFolder
 * normalises the folder box, the two counters build status captions, and intervalMs turns a
 * seconds box into a timer interval.
 */
#include "hl7/egateway7_logs.h"

#include <QDir>
#include <QFile>
#include <limits>

#include "core/string_utils.h"
#include "platform/app_context.h"
#include "platform/errors.h"
#include "platform/win1252.h"

namespace {

// The leading space is part of the marker, so "RX:" at the very start of a line, or glued to the
// text before it, is not matched.
const QString kMarker = QStringLiteral(" RX:");

}  // namespace

QString TeGateway7Logs::completeFolder(const QString& folderText) {
    // A backslash is added only when missing, so "C:\logs" becomes "C:\logs\" and "C:\logs\" is
    // returned unchanged.
    if (folderText.isEmpty() || folderText.endsWith(QLatin1Char('\\'))) return folderText;
    return folderText + QLatin1Char('\\');
}

QList<TeGateway7Logs::TEntry> TeGateway7Logs::list(const QString& folder, const QString& prefix,
                                                   const QString& date) {
    const QString pattern = TAppContext::localPath(folder + prefix + date + QStringLiteral("*.LOG"));
    // The pattern is split at its last '/' into a directory and a file-name filter; with no '/'
    // the whole pattern is the filter and the working folder is listed.
    const qsizetype slash = pattern.lastIndexOf(QLatin1Char('/'));
    const QDir dir(slash < 0 ? QStringLiteral(".") : pattern.left(slash + 1));
    // Name filters of QDir ignore case unless told otherwise, as a Windows listing does.
    const QFileInfoList found = dir.entryInfoList(
        {pattern.mid(slash + 1)}, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
        QDir::Name | QDir::IgnoreCase);
    QList<TEntry> entries;
    // Folders and other entries also match the filter, so isFile lets the caller tell real files
    // apart.
    for (const QFileInfo& info : found) entries.append({info.fileName(), info.filePath(), info.isFile()});
    return entries;
}

QStringList TeGateway7Logs::lines(const QString& text) {
    QStringList result;
    QString line;
    // An LF ends the line and every CR is skipped wherever it stands; for example "a\r\nb\rc"
    // gives ["a", "bc"].
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n')) {
            result << line;
            line.clear();
        } else if (c != QLatin1Char('\r')) {
            line += c;
        }
    }
    // A last piece with no LF after it is kept only when non-empty, so "a\n" gives ["a"], while
    // "a\n\n" still gives ["a", ""].
    if (!line.isEmpty()) result << line;
    return result;
}

std::optional<QString> TeGateway7Logs::message(const QString& line) {
    // Only the first marker counts; for "12:00 RX: MSH|x" the marker is at 5, the rest " MSH|x"
    // trims to "MSH|x". A marker at the line's end gives an empty message, not nullopt.
    const qsizetype at = line.indexOf(kMarker);
    if (at < 0) return std::nullopt;
    return TStringUtils::trim(line.mid(at + kMarker.size()));
}

QStringList TeGateway7Logs::readMessages(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TIOError(QStringLiteral("Cannot open file \"%1\": %2").arg(path, file.errorString()));
    // The size is checked before reading, so an oversized file throws instead of being cut short;
    // the read itself is capped at the same limit.
    if (file.size() > kMaxFileSize) throw TIOError(QStringLiteral("File \"%1\" is too large").arg(path));
    const QByteArray bytes = file.read(kMaxFileSize);
    // An error during the read throws rather than returning a partial message list.
    if (file.error() != QFileDevice::NoError)
        throw TIOError(QStringLiteral("Cannot read file \"%1\": %2").arg(path, file.errorString()));
    return messages(bytes);
}

QStringList TeGateway7Logs::messages(const QByteArray& bytes) {
    QStringList found;
    for (const QString& line : lines(TWin1252::decode(bytes)))
        if (const std::optional<QString> text = message(line)) found << *text;
    return found;
}

QString TeGateway7Logs::alarmCounter(qint32 current, qint32 total) {
    // The alarm caption has two spaces before "Tot", the result caption one; for example 3 and 10
    // give "Alarm:3  Tot:10".
    return QStringLiteral("Alarm:%1  Tot:%2").arg(current).arg(total);
}

QString TeGateway7Logs::resultCounter(qint32 current, qint32 total) {
    return QStringLiteral("Result:%1 Tot:%2").arg(current).arg(total);
}

int TeGateway7Logs::intervalMs(const QString& seconds, int fallbackSeconds) {
    bool whole = false;
    const int value = seconds.toInt(&whole);
    // A timer's interval is an int of milliseconds: larger or negative numbers are unusable.
    if (!whole || value < 0 || value > std::numeric_limits<int>::max() / 1000) return fallbackSeconds * 1000;
    return value * 1000;
}
