/*
 * TCozyBabyLog::writemsg appends "HH:MM:SS:" stamped lines with CRLF, encoded as Windows-1252, to
 * a daily file whose name carries day, month and year. The file goes into log/ beside the
 * executable, or into the user data folder when that place cannot be used. A fixed clock pins the
 * stamp and the file name, and a temporary working folder holds every path.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <memory>
#include <vector>

#include "devices/cozy_baby_log.h"
#include "platform/app_context.h"
#include "platform/clock.h"
#include "temp_folder.h"

namespace {

// A missing or unreadable file reads as empty, so a check fails by comparison rather than by
// error.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class CozyBabyLogTest : public ::testing::Test {
protected:
    TTempWorkingFolder fFolder;
    // Fixed at 09:03:07, the stamp every line below must carry.
    TFixedClock fClock{QDateTime(QDate(2022, 9, 5), QTime(9, 3, 7))};
};

TEST_F(CozyBabyLogTest, AppendsStampedLinesToTheDailyFileBesideTheExecutable) {
    TAppContext::setExecutablePath(fFolder.filePath("bin/deep/tessaly"));
    TCozyBabyLog::writemsg("Open");
    TCozyBabyLog::writemsg(QStringLiteral(u"hex:-A0-A2 è"));
    const QString file = fFolder.filePath("bin/deep/log/CozyBaby_05_09_2022.log");
    EXPECT_EQ(TCozyBabyLog::filePath(TClock::now()), file);
    // "è" is written as the single byte E8, which shows the line is encoded as Windows-1252, not
    // UTF-8.
    EXPECT_EQ(contents(file), "09:03:07:Open\r\n09:03:07:hex:-A0-A2 \xE8\r\n");
}

// Each case must fall back to the user data folder: "blocker" is a file, so no log folder can
// exist under it; a path under usr/bin counts as an installed copy, and no log folder may be made
// there; under "full" a folder already sits at the log file's path. XDG_DATA_HOME moves the user
// data folder into the temporary folder, and all three lines pile up in that one file.
TEST_F(CozyBabyLogTest, GoesToTheUserDataFolderWhenItCannotBeWrittenBesideTheExecutable) {
    QFile blocker(fFolder.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QDir().mkpath(fFolder.filePath("pkg/usr/bin"));
    QDir().mkpath(fFolder.filePath("full/log/CozyBaby_05_09_2022.log"));  // a folder where the file goes
    qputenv("XDG_DATA_HOME", fFolder.filePath("data").toLocal8Bit());
    const QString user = QDir(TAppContext::userDataFolder()).filePath("log/CozyBaby_05_09_2022.log");
    const struct {
        const char* executable;
        const char* why;
    } cases[] = {
        {"blocker/tessaly", "log would go under a file"},
        {"pkg/usr/bin/tessaly", "an installed copy"},
        {"full/tessaly", "the file cannot be opened"},
    };
    QByteArray expected;
    for (const auto& c : cases) {
        TAppContext::setExecutablePath(fFolder.filePath(c.executable));
        TCozyBabyLog::writemsg(c.why);
        expected += QByteArray("09:03:07:") + c.why + "\r\n";
        EXPECT_EQ(contents(user), expected) << c.why;
    }
    EXPECT_FALSE(QFileInfo::exists(fFolder.filePath("pkg/usr/bin/log")));
    qunsetenv("XDG_DATA_HOME");
}

TEST_F(CozyBabyLogTest, LinesFromManyThreadsStayWhole) {
    TAppContext::setExecutablePath(fFolder.filePath("tessaly"));
    constexpr int kThreads = 4, kLines = 200;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back(QThread::create([t] {
            for (int i = 0; i < kLines; ++i)
                TCozyBabyLog::writemsg(QStringLiteral("thread %1 line %2 ").arg(t).arg(i).repeated(8));
        }));
        threads.back()->start();
    }
    for (auto& thread : threads) thread->wait();
    const QList<QByteArray> lines = contents(fFolder.filePath("log/CozyBaby_05_09_2022.log")).split('\n');
    ASSERT_EQ(lines.size(), kThreads * kLines + 1);
    for (int i = 0; i < kThreads * kLines; ++i) {
        const QByteArray& line = lines[i];
        ASSERT_TRUE(line.startsWith("09:03:07:thread ") && line.endsWith(" \r")) << line.constData();
        const QByteArray text = line.mid(9, line.size() - 10);
        ASSERT_EQ(text, text.left(text.size() / 8).repeated(8)) << line.constData();
    }
}

}  // namespace
