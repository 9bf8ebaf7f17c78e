/*
 * TMemorySettings::apply writes each memory bound missing from the user's INI settings with its
 * default, then reads the file's values into the limits it governs, such as TRecording::maxBytes
 * and TEventList::defaultCapacity.
 */
#include "app/memory_settings.h"

#include <gtest/gtest.h>

#include <QSettings>

#include "core/event_list.h"
#include "replay/recording.h"
#include "temp_folder.h"

namespace {

TEST(MemorySettings, EveryBoundIsWrittenWithItsDefaultAndThenReadFromTheFile) {
    TTempWorkingFolder folder;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.filePath("settings"));
    TMemorySettings::apply();
    EXPECT_EQ(TRecording::maxBytes(), TRecording::kDefaultMaxBytes);
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Tessaly", "Tessaly");
    for (const char* key : {"Lists/MaxLines", "Lists/MaxBytes", "Backlog/MaxEvents", "Backlog/MaxBytes",
                            "Connections/MaxMessageBytes", "Journal/MaxBytes", "Capture/MaxQueuedBytes",
                            "Inventory/MaxBytes", "Replay/MaxRecordingBytes"})
        EXPECT_TRUE(settings.contains(key)) << key;
    EXPECT_EQ(settings.value("Replay/MaxRecordingBytes").toLongLong(), TRecording::kDefaultMaxBytes);

    // Values edited in the file take effect on the next apply: 1000 bytes for recordings and 7
    // lines for event lists.
    settings.setValue("Replay/MaxRecordingBytes", 1000);
    settings.setValue("Lists/MaxLines", 7);
    settings.sync();
    TMemorySettings::apply();
    EXPECT_EQ(TRecording::maxBytes(), 1000);
    EXPECT_EQ(TEventList::defaultCapacity(), 7);
}

}  // namespace
