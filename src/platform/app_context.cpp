/*
 * Keeps process-wide overrides for the arguments, the executable path and the headless flag behind
 * one mutex, falling back to what QCoreApplication reports when none is set. It also maps
 * Windows-style paths onto this system's drive root, and pathOrUserData decides whether a file
 * beside the executable stays there or goes to the per-user data folder; reset clears every
 * override.
 */
#include "platform/app_context.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <mutex>
#include <optional>

namespace {

std::mutex gLock;
// An empty optional means no override; an override with an empty list still wins over the real
// arguments.
std::optional<QStringList> gArguments;
std::optional<QString> gExecutablePath;
bool gHeadless = false;

}  // namespace

QStringList TAppContext::arguments() {
    std::lock_guard lock(gLock);
    if (gArguments) return *gArguments;
    QStringList all = QCoreApplication::arguments();
    // Drops the program name, so only the arguments proper remain.
    if (!all.isEmpty()) all.removeFirst();
    return all;
}

void TAppContext::setArguments(const QStringList& arguments) {
    std::lock_guard lock(gLock);
    gArguments = arguments;
}

QString TAppContext::argument(int n) {
    const QStringList all = arguments();
    // argument(1) is the first argument after the program name; 0, a negative n or one past the
    // end gives an empty string.
    return n >= 1 && n <= all.size() ? all.at(n - 1) : QString();
}

QString TAppContext::executablePath() {
    std::lock_guard lock(gLock);
    if (gExecutablePath) return *gExecutablePath;
    // Without an application object there is no path to ask for, so the result is empty.
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}

void TAppContext::setExecutablePath(const QString& path) {
    std::lock_guard lock(gLock);
    gExecutablePath = path;
}

QString TAppContext::driveRoot() {
    QString root = qEnvironmentVariable("TESSALY_DRIVE_ROOT");
    if (root.isEmpty()) return QDir::rootPath();
    root = QDir::fromNativeSeparators(root);
    // A trailing slash is added when missing: "/mnt/c" becomes "/mnt/c/".
    return root.endsWith('/') ? root : root + '/';
}

QString TAppContext::localPath(const QString& windowsPath) {
    // A drive letter with a colon and an optional separator: with root "/",
    // "C:\zephlen\temp\kg.sh" becomes "/zephlen/temp/kg.sh", as does "\zephlen\temp\kg.sh"; a
    // relative path stays relative with only its backslashes turned.
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[\\\\/]?"));
    QString path = windowsPath;
    const QRegularExpressionMatch match = drive.match(path);
    if (match.hasMatch()) {
        path = driveRoot() + path.mid(match.capturedLength());
    } else if (path.startsWith('\\')) {
        path = driveRoot() + path.mid(1);
    }
    return QDir::fromNativeSeparators(path.replace('\\', '/'));
}

QString TAppContext::userDataFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QDir().mkpath(folder);
    return folder;
}

bool TAppContext::isInstalledFolder(const QString& folder) {
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // "usr" counts as any whole path component, so "/home/a/usr/bin" is installed too; "/opt"
    // counts alone or as a prefix with a slash, so "/optical" does not.
    return clean.split('/').contains(QLatin1String("usr")) || clean == QLatin1String("/opt") ||
           clean.startsWith(QLatin1String("/opt/"));
}

QString TAppContext::pathOrUserData(const QString& path, TFileUse use, const TWritableCheck& isWritable) {
    const QFileInfo info(QDir::cleanPath(path));
    // An existing file is read where it lies whatever its folder.
    if (use == TFileUse::Read && info.exists()) return path;
    const QString folder = info.absolutePath();
    const auto elsewhere = [&info] { return QDir(userDataFolder()).filePath(info.fileName()); };
    // Root can write anywhere, so where a package put the program decides before the rights do.
    if (isInstalledFolder(folder)) return elsewhere();
    // A folder that is not there is the caller's error to report, not a reason to move.
    if (!QFileInfo(folder).isDir()) return path;
    // An empty check falls back to QFileInfo's own writability test.
    const bool writable = isWritable ? isWritable(folder) : QFileInfo(folder).isWritable();
    return writable ? path : elsewhere();
}

bool TAppContext::headless() {
    std::lock_guard lock(gLock);
    return gHeadless;
}

void TAppContext::setHeadless(bool headless) {
    std::lock_guard lock(gLock);
    gHeadless = headless;
}

void TAppContext::reset() {
    std::lock_guard lock(gLock);
    gHeadless = false;
    gArguments.reset();
    gExecutablePath.reset();
}
