/*
 * Tests TLogManager::scriviLog, which appends a CR LF line to a file under a backslash folder path
 * taken relative to the working folder. The file name comes from the given name, the category and
 * the clock's hour, so a new hour starts a new file. Text is written in an eight-bit code page,
 * and lines from parallel threads stay whole. Files stay open between lines, which
 * TAppendFiles::openCount shows.
 */
#include "core/log_manager.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <thread>
#include <vector>

#include "core/append_files.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "temp_folder.h"

namespace {

// Every test uses the same day, so only the hour, minute and second vary.
QDateTime at(int h, int m, int s) {
    return QDateTime(QDate(2022, 9, 6), QTime(h, m, s));
}

QByteArray contents(const QString& path) {
    QFile file(path);
    // A missing file reads as <missing>, so a failed comparison shows that text rather than
    // stopping on an open error.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}  // namespace

TEST(LogManager, FileNameIsFolderNameCategoryAndHour) {
    TTempWorkingFolder folder;
    TFixedClock clock(at(14, 20, 0));
    const struct {
        TLogType category;
        const char* fileName;
        const char* expected;
    } cases[] = {
        {TLogType::ltError, "", "log/error_2022090614.log"},
        {TLogType::ltTrace, "Axis", "log/Axis_trace_2022090614.log"},
        {TLogType::ltQuery, "Dedalus Ormaweb", "log/Dedalus Ormaweb_database_2022090614.log"},
        {TLogType::ltInfo, "x", "log/x_info_2022090614.log"},
    };
    for (const auto& c : cases) {
        TLogManager::scriviLog("X", c.category, c.fileName, ".\\log\\", false);
        EXPECT_EQ(contents(folder.filePath(c.expected)), "X\r\n") << c.expected;
    }
}

TEST(LogManager, LinesAppendWithTimeWhenAskedAndRollOverOnTheHour) {
    TTempWorkingFolder folder;
    {
        TFixedClock clock(at(9, 3, 7));
        // true puts the hh:mm:ss time and a colon before the text, and false writes the text
        // alone.
        TLogManager::scriviLog("X", TLogType::ltTrace, "", ".\\log\\", true);
        TLogManager::scriviLog("Y", TLogType::ltTrace, "", ".\\log\\", false);
    }
    EXPECT_EQ(contents(folder.filePath("log/trace_2022090609.log")), "09:03:07 : X\r\nY\r\n");
    {
        // 14:59:59 and 15:00:00 fall in different hours, so each line lands in its own file.
        TFixedClock clock(at(14, 59, 59));
        TLogManager::scriviLog("before", TLogType::ltTrace, "", ".\\log\\", false);
    }
    {
        TFixedClock clock(at(15, 0, 0));
        TLogManager::scriviLog("after", TLogType::ltTrace, "", ".\\log\\", false);
    }
    EXPECT_EQ(contents(folder.filePath("log/trace_2022090614.log")), "before\r\n");
    EXPECT_EQ(contents(folder.filePath("log/trace_2022090615.log")), "after\r\n");
}

TEST(LogManager, TextIsWrittenInTheEightBitCodePage) {
    TTempWorkingFolder folder;
    TFixedClock clock(at(14, 0, 0));
    TLogManager::scriviLog(QString::fromUtf8("é€中"), TLogType::ltTrace, "", ".\\log\\", false);
    // Each character becomes one byte of the code page, and a character the code page cannot hold
    // becomes ?.
    EXPECT_EQ(contents(folder.filePath("log/trace_2022090614.log")), "\xE9\x80?\r\n");
}

TEST(LogManager, OnlyTheLastFolderLevelIsCreated) {
    TTempWorkingFolder folder;
    TFixedClock clock(at(14, 0, 0));
    // Only the last folder, log, is created when missing. A missing parent throws TIOError and
    // creates nothing.
    EXPECT_THROW(TLogManager::scriviLog("X", TLogType::ltTrace, "", ".\\missing\\log\\", false), TIOError);
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("missing")));
    TLogManager::scriviLog("X", TLogType::ltTrace, "", ".\\log\\", false);
    EXPECT_TRUE(QFileInfo(folder.filePath("log")).isDir());
}

TEST(LogManager, AFileThatCannotBeOpenedRaisesAnIOError) {
    TTempWorkingFolder folder;
    TFixedClock clock(at(14, 0, 0));
    // A folder where the file should be makes the open fail.
    QDir(folder.path()).mkpath("log/trace_2022090614.log");
    EXPECT_THROW(TLogManager::scriviLog("X", TLogType::ltTrace, "", ".\\log\\", false), TIOError);
}

TEST(LogManager, LinesFromManyThreadsLandWholeAndNoneIsLost) {
    TTempWorkingFolder folder;
    TFixedClock clock(at(14, 0, 0));
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < 100; ++i)
                TLogManager::scriviLog(QString("thread %1 line %2 ").arg(t).arg(i).repeated(5),
                                       TLogType::ltTrace, "", ".\\log\\", false);
        });
    for (auto& writer : writers) writer.join();
    const QList<QByteArray> lines = contents(folder.filePath("log/trace_2022090614.log")).split('\n');
    // Splitting 400 lines on \n leaves an empty piece after the last one, so the count is 401.
    ASSERT_EQ(lines.size(), 401);
    for (qsizetype i = 0; i < 400; ++i) {
        const QByteArray& line = lines[i];
        EXPECT_TRUE(line.endsWith('\r'));
        // Each line is one text repeated five times. Comparing its first fifth with its second
        // catches a line mixed with another thread's output.
        EXPECT_EQ(line.left(line.size() / 5), line.mid(line.size() / 5, line.size() / 5)) << line.constData();
    }
}

TEST(LogManager, AFileStaysOpenForItsLinesAndOneRemovedIsMadeAnew) {
    TTempWorkingFolder folder;
    TFixedClock clock(at(10, 0, 0));
    const QString path = folder.filePath("log/open_trace_2022090610.log");
    TLogManager::scriviLog("first", TLogType::ltTrace, "open", ".\\log\\", false);
    // openCount counts file opens, so it must not rise while the same hour's file keeps being
    // written.
    const int open = TAppendFiles::openCount();
    for (int i = 0; i < 100; ++i)
        TLogManager::scriviLog("more", TLogType::ltTrace, "open", ".\\log\\", false);
    EXPECT_EQ(TAppendFiles::openCount(), open) << "no file opened a line";
    EXPECT_EQ(contents(path), "first\r\n" + QByteArray("more\r\n").repeated(100));

    ASSERT_TRUE(QFile::remove(path));
    // Once the file is deleted, the next line creates a new file holding only that line.
    TLogManager::scriviLog("again", TLogType::ltTrace, "open", ".\\log\\", false);
    EXPECT_EQ(contents(path), "again\r\n");
}
