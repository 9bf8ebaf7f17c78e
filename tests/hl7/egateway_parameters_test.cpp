/*
 * Checks the eGateway parameters file: where pathFor puts it relative to the executable, the exact
 * bytes save writes, how load reads keys back, and what a failed save raises.
 */
#include "hl7/egateway_parameters.h"

#include <gtest/gtest.h>

#include <QFile>

#include "platform/errors.h"
#include "temp_folder.h"

TEST(EGatewayParameters, FileSitsAtTheExecutablePathUpToItsFirstDot) {
    struct Case {
        const char* executable;
        const char* ini;
    };
    // The cut falls at the first dot anywhere in the path, so a dotted folder, or a dot-folder
    // such as .local, moves the file up to that point.
    const Case cases[] = {
        {"C:\\tools\\tester.exe", "C:\\tools\\tester.ini"},
        {"C:\\tools.old\\tester.exe", "C:\\tools.ini"},
        {"/opt/tessaly/tessaly", "/opt/tessaly/tessaly.ini"},
        {"/home/lab/.local/bin/tessaly", "/home/lab/.ini"},
    };
    for (const Case& c : cases) EXPECT_EQ(TeGatewayParameters::pathFor(c.executable), c.ini) << c.executable;
}

TEST(EGatewayParameters, SavedBoxesReadBackUpperCased) {
    TTempWorkingFolder folder;
    const QString path = folder.filePath("tester.ini");
    // save writes the values as given, in the order bed, department, parameter code, alarm event,
    // room, with é as the single byte E9. load upper-cases every value, é included.
    TeGatewayParameters::save(path, {"b 12", "cardio", "147842", "199684", "r\u00e9a"});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(),
              QByteArray("[Options]\r\nbed=b 12\r\ndepartment=cardio\r\nparametercode=147842\r\n"
                         "alarmevent=199684\r\nroom=r\xe9"
                         "a\r\n"));
    file.close();

    const TeGatewayStoredLocation stored = TeGatewayParameters::load(path);
    EXPECT_EQ(stored.bed, QStringLiteral("B 12"));
    EXPECT_EQ(stored.department, QStringLiteral("CARDIO"));
    EXPECT_EQ(stored.parameterCode, QStringLiteral("147842"));
    EXPECT_EQ(stored.alarmEvent, QStringLiteral("199684"));
    EXPECT_EQ(stored.room, QStringLiteral("R\u00c9A"));
}

TEST(EGatewayParameters, KeysAreLinePrefixesAndMissingFilesChangeNothing) {
    TTempWorkingFolder folder;
    const QString path = folder.filePath("p.ini");
    EXPECT_FALSE(TeGatewayParameters::load(path).bed.has_value());

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Bedroom matches bed as a prefix regardless of case and keeps everything after the first =. A
    // line starting with ; matches nothing, and alarmevent= gives an empty but present value.
    file.write("[Options]\nBedroom=7=8\nroom\n; department=x\nalarmevent=\n");
    file.close();
    const TeGatewayStoredLocation stored = TeGatewayParameters::load(path);
    EXPECT_EQ(stored.bed, QStringLiteral("7=8"));
    EXPECT_EQ(stored.room, QStringLiteral("ROOM")) << "a key line without = gives the whole line";
    EXPECT_EQ(stored.alarmEvent, QString());
    EXPECT_FALSE(stored.department.has_value());
    EXPECT_FALSE(stored.parameterCode.has_value());
}

TEST(EGatewayParameters, UnwritableFileRaisesAnIoError) {
    TTempWorkingFolder folder;
    EXPECT_THROW(TeGatewayParameters::save(folder.filePath("missing/tester.ini"), {}), TIOError);
}
