#include "devices/cozy_baby_log.h"

#include <QDir>
#include <QFileInfo>
#include <mutex>

#include "core/append_files.h"
#include "platform/app_context.h"
#include "platform/clock.h"
#include "platform/win1252.h"

namespace {

// Connection threads and the UI thread append to the same file.
std::mutex gWriteLock;

}  // namespace

QString TCozyBabyLog::folder() {
    const QString folder = QFileInfo(TAppContext::executablePath()).absolutePath() + QStringLiteral("/log");
    if (QDir().mkpath(folder)) return folder;
    return TAppContext::driveRoot();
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
    const QString path = filePath(now);
    TAppendFiles::append(path, TWin1252::encode(now.toString(QStringLiteral("hh:mm:ss")) + ':' + s) + "\r\n");
}
