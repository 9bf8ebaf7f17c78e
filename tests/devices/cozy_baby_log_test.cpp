#include <gtest/gtest.h>

#include <QFile>
#include <QThread>
#include <memory>
#include <vector>

#include "devices/cozy_baby_log.h"
#include "platform/app_context.h"
#include "platform/clock.h"
#include "temp_folder.h"

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class CozyBabyLogTest : public ::testing::Test {
protected:
    TTempWorkingFolder fFolder;
    TFixedClock fClock{QDateTime(QDate(2022, 9, 5), QTime(9, 3, 7))};
};

TEST_F(CozyBabyLogTest, AppendsStampedLinesToTheDailyFileBesideTheExecutable) {
    TAppContext::setExecutablePath(fFolder.filePath("bin/deep/tessaly"));
    TCozyBabyLog::writemsg("Open");
    TCozyBabyLog::writemsg(QStringLiteral(u"hex:-A0-A2 è"));
    const QString file = fFolder.filePath("bin/deep/log/CozyBaby_05_09_2022.log");
    EXPECT_EQ(TCozyBabyLog::filePath(TClock::now()), file);
    EXPECT_EQ(contents(file), "09:03:07:Open\r\n09:03:07:hex:-A0-A2 \xE8\r\n");
}

TEST_F(CozyBabyLogTest, GoesToTheDriveRootWhenTheFolderCannotBeMade) {
    QFile blocker(fFolder.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TAppContext::setExecutablePath(fFolder.filePath("blocker/tessaly"));  // "log" would go under a file
    qputenv("TESSALY_DRIVE_ROOT", fFolder.filePath("root").toLocal8Bit());
    QDir().mkpath(fFolder.filePath("root"));
    TCozyBabyLog::writemsg("x");
    qunsetenv("TESSALY_DRIVE_ROOT");
    EXPECT_EQ(contents(fFolder.filePath("root/CozyBaby_05_09_2022.log")), "09:03:07:x\r\n");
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
