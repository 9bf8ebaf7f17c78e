#include "core/log_manager.h"

#include <QDir>
#include <QFileInfo>
#include <mutex>

#include "core/append_files.h"
#include "platform/app_context.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/win1252.h"

namespace {

// Lines from every thread go through here one at a time, so each is written whole.
// Writing on the caller's thread under this lock keeps a connection thread from ever
// waiting on a UI thread that is itself waiting for that connection to end.
std::mutex gWriteLock;

// The log folder is made below the working folder; when that folder cannot be written
// (started from /usr/bin or /) the logs go to the per-user data folder. A missing parent
// stays an error.
QString logFolder(const QString& path) {
    const QString folder = TAppContext::localPath(path);
    if (folder.isEmpty()) return folder;
    const QString placed = TAppContext::pathOrUserData(folder, TAppContext::TFileUse::Read);
    return placed.endsWith('/') ? placed : placed + '/';
}

void ensureFolder(const QString& folder) {
    if (folder.isEmpty() || QFileInfo(folder).isDir()) return;
    // Only the last level is created; a missing parent is an error.
    if (!QDir().mkdir(folder)) throw TIOError(QStringLiteral("Cannot create folder %1").arg(folder));
}

}  // namespace

QString TLogManager::categoryWord(TLogType category) {
    switch (category) {
        case TLogType::ltQuery:
            return QStringLiteral("database");
        case TLogType::ltTrace:
            return QStringLiteral("trace");
        case TLogType::ltInfo:
            return QStringLiteral("info");
        case TLogType::ltError:
            return QStringLiteral("error");
    }
    return {};
}

QString TLogManager::fileNameFor(TLogType category, const QString& fileName, const QString& path,
                                 const QDateTime& at) {
    const QString name =
        fileName.isEmpty() ? categoryWord(category) : fileName + '_' + categoryWord(category);
    return logFolder(path) + name + '_' + at.toString(QStringLiteral("yyyyMMddhh")) + QStringLiteral(".log");
}

void TLogManager::scriviLog(const QString& content, TLogType category, const QString& fileName,
                            const QString& path, bool writeDate) {
    std::lock_guard lock(gWriteLock);
    ensureFolder(logFolder(path));
    const QDateTime now = TClock::now();
    const QString filePath = fileNameFor(category, fileName, path, now);
    // Encoded piece by piece: a line of megabytes is not copied to be dated.
    QByteArray line;
    if (writeDate) TWin1252::append(line, now.toString(QStringLiteral("hh:mm:ss : ")));
    TWin1252::append(line, content);
    line += "\r\n";
    TAppendFiles::append(filePath, line);
}
