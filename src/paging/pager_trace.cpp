/*
 * Writes the day's alarm trace as Windows-1252 lines in a fixed folder; clear and append share one
 * writer that differs only in truncating or appending.
 */
#include "paging/pager_trace.h"

#include <QDir>
#include <QFile>

#include "platform/app_context.h"
#include "platform/errors.h"
#include "platform/win1252.h"

namespace {

void write(const QString& path, QIODevice::OpenMode mode, const QByteArray& bytes) {
    QFile file(path);
    // The folder is checked first because opening a file for writing creates a missing file but
    // not a missing folder.
    if (!QDir(TPagerTrace::folder()).exists())
        throw TIOError(QStringLiteral("Cannot write the alarm trace \"%1\": the folder \"%2\" does not exist")
                           .arg(path, TPagerTrace::folder()));
    // A short write or a failed flush counts as a failure too, not only a failed open.
    if (!file.open(QIODevice::WriteOnly | mode) || file.write(bytes) != bytes.size() || !file.flush())
        throw TIOError(
            QStringLiteral("Cannot write the alarm trace \"%1\": %2").arg(path, file.errorString()));
}

}  // namespace

QString TPagerTrace::folder() {
    return TAppContext::localPath(QStringLiteral("\\zephlen\\temp"));
}

QString TPagerTrace::path(const QDate& date) {
    return folder() + QStringLiteral("/DIDO_") + date.toString(QStringLiteral("yyyy_MM_dd")) +
           QStringLiteral(".csv");
}

void TPagerTrace::clear(const QDate& date) {
    write(path(date), QIODevice::Truncate, {});
}

void TPagerTrace::append(const QDate& date, const QString& time, const QString& description) {
    write(path(date), QIODevice::Append,
          TWin1252::encode(time + QLatin1Char('|') + description + QStringLiteral("|\r\n")));
}
