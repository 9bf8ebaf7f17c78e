/*
 * Tests TAppContext, which keeps process-wide settings in static state. The tests cover
 * command-line arguments numbered from 1, an executable path that can be overridden and is
 * restored by reset, and the mapping of Windows-style paths onto the folder named by
 * TESSALY_DRIVE_ROOT. They also cover the choice between a file beside the executable and the file
 * of the same name in the user data folder. Because that state is shared, the executable-path and
 * drive-root tests put back what they change.
 */
#include "platform/app_context.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

TEST(AppContext, ArgumentsCountFromOneAndMissingOnesAreEmpty) {
    // Argument 1 is the first list element; index 0 and any index past the end give an empty
    // string.
    TAppContext::setArguments({"ge", "http://host", "3"});
    EXPECT_EQ(TAppContext::argument(1), "ge");
    EXPECT_EQ(TAppContext::argument(3), "3");
    EXPECT_EQ(TAppContext::argument(4), "");
    EXPECT_EQ(TAppContext::argument(0), "");
}

TEST(AppContext, ExecutablePathDefaultsToTheRunningProgram) {
    // By default the path is that of the running test binary.
    EXPECT_TRUE(TAppContext::executablePath().endsWith("tessaly_platform_tests"));
    TAppContext::setExecutablePath("/opt/plovanet/tessaly");
    EXPECT_EQ(TAppContext::executablePath(), "/opt/plovanet/tessaly");
    TAppContext::reset();
    EXPECT_TRUE(TAppContext::executablePath().endsWith("tessaly_platform_tests"));
}

TEST(AppContext, WindowsPathsMapOntoTheDriveRoot) {
    qputenv("TESSALY_DRIVE_ROOT", "/tmp/drive");
    const struct {
        const char* windows;
        const char* local;
    } cases[] = {
        {".\\log\\", "./log/"},
        {"C:\\Kestrelbox\\in\\", "/tmp/drive/Kestrelbox/in/"},
        {"d:/data", "/tmp/drive/data"},
        {"\\trace.txt", "/tmp/drive/trace.txt"},
        {"relative\\file.ini", "relative/file.ini"},
    };
    // Drive letters in either case, with either kind of slash, and a leading backslash all map
    // onto the drive root. A "." prefix and other relative paths stay relative and only switch to
    // forward slashes.
    for (const auto& c : cases) EXPECT_EQ(TAppContext::localPath(c.windows), c.local) << c.windows;
    qunsetenv("TESSALY_DRIVE_ROOT");
    // With the variable unset, the drive root falls back to "/".
    EXPECT_EQ(TAppContext::driveRoot(), "/");
}

TEST(AppContext, FilesBesideAnUnwritableExecutableGoToTheUserDataFolder) {
    QTemporaryDir temp;
    const QString beside = temp.filePath("Kestrelbox.ini");
    const QString user = QDir(TAppContext::userDataFolder()).filePath("Kestrelbox.ini");
    // The last argument decides whether a folder counts as writable, so the tests need no real
    // read-only folder.
    const auto writable = [](const QString&) { return true; };
    const auto readOnly = [](const QString&) { return false; };
    using Use = TAppContext::TFileUse;

    EXPECT_EQ(TAppContext::pathOrUserData(beside, Use::Write, writable), beside);
    EXPECT_EQ(TAppContext::pathOrUserData(beside, Use::Read, writable), beside);
    // While no file exists beside the executable and the folder cannot be written, both reading
    // and writing go to the user data folder.
    EXPECT_EQ(TAppContext::pathOrUserData(beside, Use::Write, readOnly), user);
    EXPECT_EQ(TAppContext::pathOrUserData(beside, Use::Read, readOnly), user);
    // A portable copy's own file is read where it is, even from a folder that cannot be written.
    QFile(beside).open(QIODevice::WriteOnly);
    EXPECT_EQ(TAppContext::pathOrUserData(beside, Use::Read, readOnly), beside);
    // Writing still goes to the user data folder, even though the file beside exists.
    EXPECT_EQ(TAppContext::pathOrUserData(beside, Use::Write, readOnly), user);
    // The user data folder exists on disk once these calls have run.
    EXPECT_TRUE(QFileInfo(TAppContext::userDataFolder()).isDir());
}

TEST(AppContext, AnInstalledCopyWritesToTheUserDataFolderEvenWhenItCouldWriteBesideItself) {
    QTemporaryDir temp;
    const auto writable = [](const QString&) { return true; };
    using Use = TAppContext::TFileUse;
    const struct {
        QString beside;
        bool installed;
    } cases[] = {
        {"/usr/bin/tessaly.ini", true},
        {"/usr/local/bin/Kestrelbox.ini", true},
        {"/opt/tessaly/log", true},
        {temp.filePath("usr/bin/Kestrelbox.ini"), true},  // a package unpacked below another folder
        {temp.filePath("bin/Kestrelbox.ini"), false},
        {temp.filePath("user/bin/Kestrelbox.ini"), false},
        {"/optical/tessaly.ini", false},
    };
    for (const auto& c : cases) {
        // Only the cases under the temporary folder get real folders; the system paths are neither
        // created nor touched.
        if (c.beside.startsWith(temp.path())) QDir().mkpath(QFileInfo(c.beside).absolutePath());
        const QString user = QDir(TAppContext::userDataFolder()).filePath(QFileInfo(c.beside).fileName());
        const QString expected = c.installed ? user : c.beside;
        // In these cases /usr/bin, /usr/local/bin, anything under /opt and a "usr/bin" below any
        // folder count as installed. "bin", "user/bin" and "/optical" do not, so the match is on
        // whole path parts.
        EXPECT_EQ(TAppContext::isInstalledFolder(QFileInfo(c.beside).absolutePath()), c.installed)
            << c.beside.toStdString();
        EXPECT_EQ(TAppContext::pathOrUserData(c.beside, Use::Write, writable), expected)
            << c.beside.toStdString();
        // Reading is compared only where nothing exists beside, since an existing file there can
        // change where it is read.
        if (!QFile::exists(c.beside)) {
            EXPECT_EQ(TAppContext::pathOrUserData(c.beside, Use::Read, writable), expected)
                << c.beside.toStdString();
        }
    }
}
