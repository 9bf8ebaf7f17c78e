/*
 * Tests that TWebAlarmKillScript::ensure writes a two-line kill script into zephlen/temp under the
 * drive root named by TESSALY_DRIVE_ROOT, keeps an existing script as it is, and raises a TIOError
 * naming the script when the folder is missing. The fixture points that variable at a fresh folder
 * in SetUp and clears it in TearDown, so path() reflects whatever root useRoot last set. On hosts
 * other than Windows, one more test runs the script through /bin/sh and checks that characters in
 * the drive root are passed as text and never run as commands.
 */
#include "paging/web_alarm_kill_script.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "platform/errors.h"
#include "temp_folder.h"

namespace {

class WebAlarmKillScript : public ::testing::Test {
protected:
    // Every test starts with the root at "drive" inside the temporary working folder, which does
    // not exist until makeTempFolder creates it; the missing-folder test relies on that.
    void SetUp() override { useRoot(folder.filePath("drive")); }
    void TearDown() override { qunsetenv("TESSALY_DRIVE_ROOT"); }

    void useRoot(const QString& root) {
        // The trailing slash lets rooted join relative paths directly, e.g. root "/t/drive" and
        // "zephlen/temp" give "/t/drive/zephlen/temp".
        fRoot = root + '/';
        qputenv("TESSALY_DRIVE_ROOT", root.toUtf8());
    }
    QString rooted(const QString& path) const { return fRoot + path; }
    void makeTempFolder() const { ASSERT_TRUE(QDir().mkpath(rooted("zephlen/temp"))); }

    static QByteArray read(const QString& path) {
        QFile file(path);
        // A file that cannot be opened reads as empty, so a missing script fails the comparison
        // rather than aborting the test.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TTempWorkingFolder folder;
    QString fRoot;
};

TEST_F(WebAlarmKillScript, AMissingScriptIsWrittenWithItsTwoLines) {
    makeTempFolder();
    TWebAlarmKillScript::ensure();
#ifdef Q_OS_WIN
    EXPECT_EQ(TWebAlarmKillScript::path(), rooted("zephlen/temp/kg.bat"));
    // On Windows the tool is named by a backslash path from the drive root with no drive letter,
    // and lines end in CRLF; elsewhere both the tool's full path and the process name are
    // single-quoted and lines end in LF.
    EXPECT_EQ(read(TWebAlarmKillScript::path()), "\\zephlen\\killtask.exe chrome.exe\r\nexit\r\n");
#else
    EXPECT_EQ(TWebAlarmKillScript::path(), rooted("zephlen/temp/kg.sh"));
    const QByteArray tool = rooted("zephlen/killtask").toUtf8();
    EXPECT_EQ(read(TWebAlarmKillScript::path()), "'" + tool + "' " + "'chrome'\nexit\n");
#endif
}

TEST_F(WebAlarmKillScript, AnExistingScriptIsLeftAsItIs) {
    makeTempFolder();
    QFile own(TWebAlarmKillScript::path());
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("echo mine\n");
    own.close();
    TWebAlarmKillScript::ensure();
    EXPECT_EQ(read(TWebAlarmKillScript::path()), "echo mine\n");
}

TEST_F(WebAlarmKillScript, AMissingFolderIsAFileErrorNamingTheScript) {
    try {
        TWebAlarmKillScript::ensure();
        FAIL() << "no error";
    } catch (const TIOError& error) {
        EXPECT_TRUE(error.text().contains(TWebAlarmKillScript::path())) << error.text().toStdString();
    }
    // The failed write leaves no partial file behind.
    EXPECT_FALSE(QFile::exists(TWebAlarmKillScript::path()));
}

#ifndef Q_OS_WIN
// Run as the shell runs it, the script calls the tool with the browser's name and
// nothing else, whatever characters the drive root holds.
TEST_F(WebAlarmKillScript, TheDriveRootCannotAddCommands) {
    for (const QString& name :
         {QStringLiteral("plain"), QStringLiteral("it's $(touch pwned) `touch pwned`;x")}) {
        SCOPED_TRACE(name.toStdString());
        // The second name holds a single quote, two command substitutions and a semicolon; if the
        // script left it unquoted, the shell would run touch and create "pwned" in the working
        // directory set below.
        useRoot(folder.filePath(name));
        makeTempFolder();
        QFile tool(rooted("zephlen/killtask"));
        ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
        tool.write("#!/bin/sh\nprintf '%s|' \"$@\" > \"$(dirname \"$0\")/called\"\n");
        tool.close();
        tool.setPermissions(tool.permissions() | QFileDevice::ExeOwner);
        TWebAlarmKillScript::ensure();

        QProcess shell;
        shell.setWorkingDirectory(folder.path());
        shell.start(QStringLiteral("/bin/sh"), {TWebAlarmKillScript::path()});
        ASSERT_TRUE(shell.waitForFinished(5000));
        EXPECT_EQ(read(rooted("zephlen/called")), "chrome|");
        EXPECT_FALSE(QFile::exists(folder.filePath("pwned")));
    }
}
#endif

}  // namespace
