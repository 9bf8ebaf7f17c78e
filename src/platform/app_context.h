#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// What the program learns from how it was started: the arguments, the
// executable's path, and where the Windows paths the simulators use land on this system.
class TAppContext {
public:
    // The arguments after the program name (command-line options already taken out).
    static QStringList arguments();
    static void setArguments(const QStringList& arguments);
    // Argument n, counted from 1 as on the command line; empty when absent.
    static QString argument(int n);

    // Headless: the window shows on no screen, so nothing need be kept only for the eye.
    static bool headless();
    static void setHeadless(bool headless);

    // The full path of the running executable.
    static QString executablePath();
    static void setExecutablePath(const QString& path);

    // The root of "the current drive": TESSALY_DRIVE_ROOT, else "/". Ends with "/".
    static QString driveRoot();

    // Maps a Windows path to this system: backslashes become slashes, and a
    // leading drive ("C:\") or root backslash becomes the drive root.
    static QString localPath(const QString& windowsPath);

    // Where a file or folder that belongs beside the executable really goes: path itself when its
    // folder is one the user can write and not an installed location (a "usr" folder anywhere in
    // the path, as /usr/bin or a package unpacked elsewhere, or /opt); else the same name in the
    // per-user data folder, for root too. A missing folder keeps path. Reading takes path first
    // when it exists, so a portable copy keeps its files.
    enum class TFileUse { Read, Write };
    using TWritableCheck = std::function<bool(const QString& folder)>;
    static QString pathOrUserData(const QString& path, TFileUse use, const TWritableCheck& isWritable = {});
    // True for a folder a package installs into, where the program never writes.
    static bool isInstalledFolder(const QString& folder);
    // The per-user data folder (QStandardPaths::AppLocalDataLocation), made when missing.
    static QString userDataFolder();

    // Back to what the program was started with.
    static void reset();
};
