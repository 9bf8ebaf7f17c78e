#pragma once

#include <QDateTime>
#include <QString>

enum class TLogType { ltQuery = 0, ltTrace = 1, ltInfo = 2, ltError = 3 };

// Hourly plain-text log files: one line appended per call.
class TLogManager {
public:
    // Appends content to path + [fileName "_"] + category word + "_yyyyMMddhh.log",
    // prefixed with "hh:mm:ss : " when writeDate. The line is in the file when this
    // returns; a folder or file that can't be made or written raises TIOError.
    static void scriviLog(const QString& content, TLogType category, const QString& fileName,
                          const QString& path, bool writeDate);

    static QString categoryWord(TLogType category);
    // The file a call made at that moment writes to.
    static QString fileNameFor(TLogType category, const QString& fileName, const QString& path,
                               const QDateTime& at);
};
