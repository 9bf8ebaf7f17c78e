/*
 * Checks the static helpers of TPagerAlarmFolder that load captured pager notifications from a
 * folder. admits decides from the whole text and its last line whether an alarm is taken. addCode
 * and firstWith build the list of distinct codes and find the first alarm that holds one. list and
 * filePath find the alarm files, and readLines with alarmText read a file into CR-ended lines.
 */
#include "paging/pager_alarm_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/errors.h"

namespace {

// A captured notification: the envelope on its lines, the image element on the last one.
QString alarm(const QString& description, bool image = true) {
    // Lines end in a lone CR, the form alarmText produces; without the image the text ends after
    // the description line.
    return "POST / HTTP/1.1\r<s:Envelope><RequestID>{1}</RequestID><Description>" + description +
           "</Description>\r" + (image ? "<ImageInfo><ImageData>iVBOR</ImageData></ImageInfo>\r" : "");
}

QString lastLine(const QString& text) {
    // Empty parts are skipped, so the CR that ends the text does not leave an empty last line.
    const QStringList lines = text.split('\r', Qt::SkipEmptyParts);
    return lines.last();
}

}  // namespace

TEST(PagerAlarmFolder, ScanAdmitsByImageExclusionAndFilter) {
    struct Case {
        const char* why;
        QString text;
        TPagerAlarmFilter filter;
        bool admitted;
    };
    // The three fields are the images-required flag, the exclusion terms and the admitting filter
    // terms, as the cases below show.
    const TPagerAlarmFilter usual{true, "MULTIFORM,VPC", "ICU,G7"};
    // An exclusion term counts only right after a bar, in any case. The filter ignores case and
    // admits nothing when it holds no term. Cancels, "Heartbeat" and "Silence" are refused only
    // when spelled exactly that way, so HEARTBEAT and SILENCE pass.
    const Case cases[] = {
        {"plain alarm", alarm("ICU-001|VELMORAX|1|HR=80"), usual, true},
        {"excluded after a bar", alarm("G7 2ND GEN|ULVO TEST|0815|VPC Run|ICU|I"), usual, false},
        {"exclusion ignores case", alarm("ICU-001|X|1|vpc run"), usual, false},
        {"exclusion needs the bar", alarm("ICU-001|X|1|RunVPC"), usual, true},
        {"filter ignores case", alarm("icu-001|X|1|HR=80"), usual, true},
        {"empty filter admits nothing", alarm("ICU-001|X|1|HR=80"), {true, "", ""}, false},
        {"filter of commas only", alarm("ICU-001|X|1|HR=80"), {true, "", ",,"}, false},
        {"no image on the last line", alarm("ICU-001|X|1|HR=80", false), usual, false},
        {"images not required", alarm("ICU-001|X|1|HR=80", false), {false, "", "ICU"}, true},
        {"cancel", alarm("ICU-001|X|1|HR=80") + "CancelPagerNotification", usual, false},
        {"heartbeat", alarm("Heartbeat|ICU"), usual, false},
        {"heartbeat in other case counts", alarm("HEARTBEAT|ICU"), usual, true},
        {"silence", alarm("ICU-001|||Silence|PS|B"), usual, false},
        {"silence in other case counts", alarm("ICU-001|||SILENCE|PS|B"), usual, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TPagerAlarmFolder::admits(c.text, lastLine(c.text), c.filter), c.admitted) << c.why;

    // The image element on an earlier line than the last one does not count.
    const QString earlier = alarm("ICU-001|X|1|HR=80") + "</s:Envelope>\r";
    EXPECT_FALSE(TPagerAlarmFolder::admits(earlier, lastLine(earlier), usual));
}

TEST(PagerAlarmFolder, CodesAreAddedOnceInTheOrderMet) {
    QStringList codes;
    QString joined;
    // Each added code is appended to joined after a bar. A code found inside joined is skipped: HR
    // is inside HR=80 and Brady inside Brady C. Each empty code is still added, which leaves two
    // empty entries and two trailing bars.
    for (const char* code : {"HR=80", "Brady C", "HR=80", "HR", "", "Brady", ""})
        TPagerAlarmFolder::addCode(codes, joined, code);
    EXPECT_EQ(codes, QStringList({"HR=80", "Brady C", "", ""}))
        << "a code inside an earlier one counts as present, an empty one never";
    EXPECT_EQ(joined, "|HR=80|Brady C||");
    // firstWith gives the index of the first alarm text that contains the code: 1 for Brady C
    // here. It gives -1 when no text contains the code or the code is empty.
    EXPECT_EQ(TPagerAlarmFolder::firstWith({"a HR=80"}, ""), -1) << "no alarm holds an empty code";
    EXPECT_EQ(TPagerAlarmFolder::firstWith({"a HR=80", "b Brady C", "c HR=80"}, "Brady C"), 1);
    EXPECT_EQ(TPagerAlarmFolder::firstWith({"a"}, "HR"), -1);
}

TEST(PagerAlarmFolder, ListsAlarmFilesOfTheFolderPartInNameOrderIgnoringCase) {
    QTemporaryDir root;
    QDir folder(root.path());
    // Only files whose names start with ALARM and end in .xml, in any case, are listed, sorted by
    // name without regard to case. other.xml, the .txt file, the dot-prefixed file and the
    // directory are all left out.
    for (const char* name :
         {"alarm_b.XML", "ALARM_a.xml", "Alarm_C.xml", "other.xml", "ALARM_d.txt", ".ALARM_h.xml"}) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(folder.mkdir("ALARM_dir.xml"));
    const QStringList expected{"ALARM_a.xml", "alarm_b.XML", "Alarm_C.xml"};
    EXPECT_EQ(TPagerAlarmFolder::list(root.path() + "/"), expected);
    // A folder text without its final separator is completed with one: the folder itself,
    // not its parent, is listed, and its files are opened inside it.
    EXPECT_EQ(TPagerAlarmFolder::list(root.path()), expected);
    // filePath completes the folder with a separator, as list does, and then adds one more before
    // the name. Either form of the folder therefore gives the same path with two slashes.
    EXPECT_EQ(TPagerAlarmFolder::filePath(root.path(), "ALARM_a.xml"), root.path() + "//ALARM_a.xml");
    EXPECT_EQ(TPagerAlarmFolder::filePath(root.path() + "/", "ALARM_a.xml"), root.path() + "//ALARM_a.xml");
    // A file path, or a folder that does not exist, yields an empty list without throwing.
    EXPECT_TRUE(TPagerAlarmFolder::list(root.path() + "/ALARM_a.xml").isEmpty());
    EXPECT_TRUE(TPagerAlarmFolder::list(root.path() + "/missing/").isEmpty());
}

TEST(PagerAlarmFolder, ReadsLinesEachEndedByCrAndRefusesWhatItCannotRead) {
    QTemporaryDir root;
    const QString path = QDir(root.path()).filePath("ALARM1.xml");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Lines may end in CR LF or in LF alone. Each line is read without its ending, and alarmText
    // ends every one with a lone CR.
    file.write("one\r\ntwo\nthree\r\n");
    file.close();
    const QStringList lines = TPagerAlarmFolder::readLines(path);
    EXPECT_EQ(TPagerAlarmFolder::alarmText(lines), "one\rtwo\rthree\r");
    EXPECT_THROW(TPagerAlarmFolder::readLines(path + ".missing"), TIOError);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A file one byte over kMaxFileSize is refused with TIOError, as a missing file is.
    file.write(QByteArray(TPagerAlarmFolder::kMaxFileSize + 1, 'x'));
    file.close();
    EXPECT_THROW(TPagerAlarmFolder::readLines(path), TIOError);
}
