#include "devices/cozy_baby_log.h"

#include <QDir>
#include <QFileInfo>
#include <mutex>

#include "core/append_files.h"
#include "platform/app_context.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/win1252.h"

namespace {

// Connection threads and the UI thread append to the same file.
std::mutex gWriteLock;

// The last place for the log, made when missing.
QString userLogFolder() {
    const QString folder = QDir(TAppContext::userDataFolder()).filePath(QStringLiteral("log"));
    QDir().mkpath(folder);
    return folder;
}

}  // namespace

QString TCozyBabyLog::folder() {
    const QString beside = QFileInfo(TAppContext::executablePath()).absolutePath() + QStringLiteral("/log");
    const QString placed = TAppContext::pathOrUserData(beside, TAppContext::TFileUse::Write);
    if (QDir().mkpath(placed)) return placed;
    // The folder beside the executable could not be made: the per-user one still keeps the data.
    return userLogFolder();
}

QString TCozyBabyLog::filePath(const QDateTime& at) {
    QString folderPath = folder();
    if (!folderPath.endsWith('/')) folderPath += '/';
    return folderPath + QStringLiteral("CozyBaby_") + at.toString(QStringLiteral("dd_MM_yyyy")) +
           QStringLiteral(".log");
}

void TCozyBabyLog::writemsg(const QString& s) {
    std::lock_guard lock(gWriteLock);
    const QDateTime now = TClock::now();
    const QByteArray line = TWin1252::encode(now.toString(QStringLiteral("hh:mm:ss")) + ':' + s) + "\r\n";
    const QString path = filePath(now);
    try {
        TAppendFiles::append(path, line);
    } catch (const TIOError&) {
        // A file that cannot be written beside the executable is written in the per-user folder.
        const QString user = userLogFolder();
        if (QFileInfo(path).absolutePath() == user) throw;
        TAppendFiles::append(user + '/' + QFileInfo(path).fileName(), line);
    }
}
