/*
 * Checks that the trace folder listing keeps only ordinary files whose names start with the prefix
 * in any letter case and end in ".log", ordered by name regardless of case. A directory, a ".txt"
 * file and a name with the prefix not at its start are all created and must be skipped. The folder
 * text may be absolute, end in a slash, or be relative to the working folder. The parent folder
 * yields nothing.
 */
#include "hl7/egateway_trace_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "temp_folder.h"

TEST(EGatewayTraceFolder, ListsOrdinaryMatchingFilesInNameOrderWhateverTheirCase) {
    TTempWorkingFolder folder;
    QDir dir(folder.path());
    // A directory whose name matches the alarm pattern must not be listed.
    ASSERT_TRUE(dir.mkpath("traces/ALARMS_EGATEWAY_dir.log"));
    for (const char* name :
         {"traces/ALARMS_EGATEWAY_2.log", "traces/alarms_egateway_1.log", "traces/ALARMS_EGATEWAY.log",
          "traces/RESULTS_EGATEWAY_1.log", "traces/ALARMS_EGATEWAY_3.txt", "traces/XALARMS_EGATEWAY.log"}) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name;
    }
    const QString traces = folder.filePath("traces");
    struct Case {
        QString folderText;
        const char* prefix;
        QStringList names;
    };
    const Case cases[] = {
        {traces,
         TeGatewayTraceFolder::kAlarmPrefix,
         {"ALARMS_EGATEWAY.log", "alarms_egateway_1.log", "ALARMS_EGATEWAY_2.log"}},
        {traces + "/", TeGatewayTraceFolder::kResultPrefix, {"RESULTS_EGATEWAY_1.log"}},
        {QStringLiteral("traces"), TeGatewayTraceFolder::kResultPrefix, {"RESULTS_EGATEWAY_1.log"}},
        {folder.path(), TeGatewayTraceFolder::kAlarmPrefix, {}},
    };
    for (const Case& c : cases) {
        QStringList names;
        for (const QString& path : TeGatewayTraceFolder::list(c.folderText, QLatin1String(c.prefix)))
            names << QFileInfo(path).fileName();
        EXPECT_EQ(names, c.names) << qPrintable(c.folderText);
    }
}
