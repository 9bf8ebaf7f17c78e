/*
 * Checks where the pager settings file lives and how it is written and read, plus the daily trace
 * file. Settings sit beside the executable as "Kestrelbox.ini", are written as an "[options]"
 * header followed by one CRLF-ended value per line, and are read back from the second line on into
 * a fixed-size list. The trace lives under the drive root named by TESSALY_DRIVE_ROOT and fails
 * when its folder is absent.
 */
#include "paging/pager_settings.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "paging/pager_trace.h"
#include "platform/errors.h"

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    // "<missing>" marks an unopenable file, so a cleared, empty file still compares as distinct
    // from one that is absent.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

TEST(PagerSettings, LivesBesideTheExecutable) {
    EXPECT_EQ(TPagerSettings::pathFor("/opt/kestrelbox/tessaly"), "/opt/kestrelbox/Kestrelbox.ini");
}

TEST(PagerSettings, WritesAHeaderAndOneValueALine) {
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("Kestrelbox.ini");
    TPagerSettings::write(path, {"1", "", "x y"});
    EXPECT_EQ(contents(path), "[options]\r\n1\r\n\r\nx y\r\n");
    EXPECT_THROW(TPagerSettings::write(folder.path() + "/missing/Kestrelbox.ini", {}), TIOError);
}

TEST(PagerSettings, ReadsLines2To18WhateverTheHeaderMissingLinesEmpty) {
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("Kestrelbox.ini");
    EXPECT_FALSE(TPagerSettings::read(path).has_value());

    // The first line is skipped whatever it says, CRLF and LF endings both work, and values past
    // the file's end come back empty.
    writeFile(path, "anything\r\n1\r\n8081\n");
    QStringList expected(TPagerSettings::kValueCount);
    expected[0] = "1";
    expected[1] = "8081";
    EXPECT_EQ(TPagerSettings::read(path), expected);

    QByteArray long_;
    // Twenty lines give values "2" to "18", so kValueCount is 17 and later lines are ignored.
    for (int line = 1; line <= 20; ++line) long_ += QByteArray::number(line) + "\r\n";
    writeFile(path, long_);
    const QStringList values = *TPagerSettings::read(path);
    ASSERT_EQ(values.size(), TPagerSettings::kValueCount);
    EXPECT_EQ(values.first(), "2");
    EXPECT_EQ(values.last(), "18");
}

TEST(PagerTrace, DailyCsvUnderTheDriveRootsZephlenTemp) {
    QTemporaryDir root;
    qputenv("TESSALY_DRIVE_ROOT", root.path().toLocal8Bit());
    const QDate day(2022, 9, 6);
    const QString path = root.path() + "/zephlen/temp/DIDO_2022_09_06.csv";
    EXPECT_EQ(TPagerTrace::path(day), path);
    // try/catch rather than EXPECT_THROW so the error message can be checked.
    try {
        TPagerTrace::clear(day);
        ADD_FAILURE() << "no folder, no trace";
    } catch (const TIOError& error) {
        EXPECT_TRUE(error.text().contains("zephlen/temp\" does not exist")) << error.text().toStdString();
    }
    ASSERT_TRUE(QDir(root.path()).mkpath("zephlen/temp"));
    // Each entry is the time, a bar, the text and a closing bar, ended by CRLF.
    TPagerTrace::append(day, "10:15:30.123", "ICU-005||6661778010320331296|Brady");
    TPagerTrace::append(day, "10:15:31.000", "B");
    EXPECT_EQ(contents(path), "10:15:30.123|ICU-005||6661778010320331296|Brady|\r\n10:15:31.000|B|\r\n");
    TPagerTrace::clear(day);
    EXPECT_EQ(contents(path), "");
    // Unset so the redirected root does not reach other tests.
    qunsetenv("TESSALY_DRIVE_ROOT");
}
