/*
 * Checks the pure helpers that read eGateway7 logs. These cover picking the message out of an RX
 * line, splitting text into lines, completing a folder text, listing a day's files, reading a
 * file's messages, and formatting the counters and timer intervals.
 */
#include "hl7/egateway7_logs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "platform/errors.h"
#include "temp_folder.h"

TEST(EGateway7Logs, OnlyLinesWithBlankRxMarkerHoldAMessage) {
    struct Case {
        const char* line;
        std::optional<QString> message;
    };
    // Only a blank followed by the uppercase RX: marker counts, and the first marker wins. A blank
    // after the marker and the VT and FS framing are dropped. A bare marker gives an empty
    // message, not none.
    const Case cases[] = {
        {"12:00:00.000 RX: MSH|^~\\&|EGW", QStringLiteral("MSH|^~\\&|EGW")},
        {"12:00:00.000 RX: \x0bMSH|1\x1c  ", QStringLiteral("MSH|1")},
        {"12:00:00.000 RX:MSH|2 RX: x", QStringLiteral("MSH|2 RX: x")},
        {" RX:", QString()},
        {"12:00:00.000 TX: MSH|3", std::nullopt},
        {"12:00:00.000RX: MSH|4", std::nullopt},
        {"12:00:00.000 rx: MSH|5", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TeGateway7Logs::message(QLatin1String(c.line)), c.message) << c.line;
}

TEST(EGateway7Logs, LinesEndAtLfOrCrLfAndALoneCrIsDropped) {
    // A lone CR is dropped rather than ending a line, so c and d join into cd. A final LF adds no
    // empty line.
    EXPECT_EQ(TeGateway7Logs::lines(QStringLiteral("a\r\nb\nc\rd\n\ne")),
              QStringList({"a", "b", "cd", "", "e"}));
    EXPECT_EQ(TeGateway7Logs::lines(QStringLiteral("a\n")), QStringList({"a"}));
    EXPECT_TRUE(TeGateway7Logs::lines(QString()).isEmpty());
}

TEST(EGateway7Logs, FolderTextGetsOneFinalBackslash) {
    EXPECT_EQ(TeGateway7Logs::completeFolder(""), "");
    EXPECT_EQ(TeGateway7Logs::completeFolder("\\logs"), "\\logs\\");
    EXPECT_EQ(TeGateway7Logs::completeFolder("\\logs\\"), "\\logs\\");
    // Only a backslash counts as a final separator, so a forward slash still gets one added, and
    // an empty text stays empty.
    EXPECT_EQ(TeGateway7Logs::completeFolder("logs/"), "logs/\\");
}

TEST(EGateway7Logs, ListsEveryEntryOfTheDateWhateverItsCaseInNameOrder) {
    TTempWorkingFolder folder;
    QDir dir(folder.path());
    ASSERT_TRUE(dir.mkpath("logs/ALARMS_EGATEWAY_20190805_c.LOG"));
    // The _c entry is a folder. Of the files, only the .LOG ones of that date and prefix in the
    // logs folder match. The .TXT file, the other day and the other prefix are left out, and the
    // top-level log is found only through an empty folder text.
    for (const char* name : {"logs/ALARMS_EGATEWAY_20190805_b.LOG", "logs/alarms_egateway_20190805_a.log",
                             "logs/ALARMS_EGATEWAY_20190806.LOG", "logs/ALARMS_EGATEWAY_20190805.TXT",
                             "logs/RESULTS_EGATEWAY_20190805.LOG", "ALARMS_EGATEWAY_20190805.LOG"}) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name;
    }
    struct Case {
        QString folder;
        const char* prefix;
        QStringList names;
    };
    const Case cases[] = {
        {folder.filePath("logs") + "\\",
         TeGateway7Logs::kAlarmPrefix,
         {"alarms_egateway_20190805_a.log", "ALARMS_EGATEWAY_20190805_b.LOG",
          "ALARMS_EGATEWAY_20190805_c.LOG"}},
        {"logs\\", TeGateway7Logs::kResultPrefix, {"RESULTS_EGATEWAY_20190805.LOG"}},
        {"", TeGateway7Logs::kAlarmPrefix, {"ALARMS_EGATEWAY_20190805.LOG"}},
        {"nowhere\\", TeGateway7Logs::kAlarmPrefix, {}},
    };
    for (const Case& c : cases) {
        QStringList names;
        for (const TeGateway7Logs::TEntry& entry :
             TeGateway7Logs::list(c.folder, QLatin1String(c.prefix), QStringLiteral("20190805")))
            names << entry.name;
        EXPECT_EQ(names, c.names) << qPrintable(c.folder);
    }
    // The _c folder sorts last and is listed with isFile false.
    const auto entries = TeGateway7Logs::list("logs\\", TeGateway7Logs::kAlarmPrefix, "20190805");
    ASSERT_EQ(entries.size(), 3);
    EXPECT_TRUE(entries[0].isFile);
    EXPECT_FALSE(entries[2].isFile) << "a folder is listed but not a file";
}

TEST(EGateway7Logs, ReadsTheMessagesOfAFileInOrder) {
    TTempWorkingFolder folder;
    QFile file(folder.filePath("log"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The lone byte 0xE8 is read as è, one character per byte. The TX and noise lines give no
    // message, and both CR LF and LF end a line.
    file.write("10:00:00.000 RX: MSH|1|\xe8\r\n10:00:00.100 TX: ACK\r\nnoise\n10:00:01.000 RX: MSH|2\n");
    file.close();
    EXPECT_EQ(TeGateway7Logs::readMessages(file.fileName()),
              QStringList({QString::fromUtf8("MSH|1|è"), "MSH|2"}));
    // A missing file throws TIOError rather than giving an empty list.
    EXPECT_THROW(TeGateway7Logs::readMessages(folder.filePath("missing")), TIOError);
}

TEST(EGateway7Logs, CountersAndIntervals) {
    // The alarm counter puts two blanks before Tot, the result counter one.
    EXPECT_EQ(TeGateway7Logs::alarmCounter(1, 3), "Alarm:1  Tot:3");
    EXPECT_EQ(TeGateway7Logs::resultCounter(0, 12), "Result:0 Tot:12");
    struct Case {
        const char* seconds;
        int fallback;
        int ms;
    };
    // Only a whole number of seconds from zero up is used, so "0" gives 0 ms. Empty, fractional,
    // negative or non-numeric text falls back, as does 99999999, whose 99,999,999,000 ms would not
    // fit in an int.
    const Case cases[] = {
        {"2", 2, 2000},     {"45", 30, 45000}, {"0", 2, 0},     {"", 2, 2000},
        {"1.5", 30, 30000}, {"x", 30, 30000},  {"-1", 2, 2000}, {"99999999", 2, 2000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TeGateway7Logs::intervalMs(c.seconds, c.fallback), c.ms) << c.seconds;
}
