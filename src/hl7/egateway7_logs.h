#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The middleware's per-day eGateway logs, as the eGateway 7 replay reads them.
class TeGateway7Logs {
public:
    static constexpr const char* kAlarmPrefix = "ALARMS_EGATEWAY_";
    static constexpr const char* kResultPrefix = "RESULTS_EGATEWAY_";
    // A day's log is far smaller; a larger file is taken as unreadable.
    static constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

    struct TEntry {
        QString name;
        QString path;
        bool isFile;
    };

    // The folder text ending with a backslash; an empty text stays empty (the working folder).
    static QString completeFolder(const QString& folderText);
    // Every entry (files, folders, anything) matching folder + prefix + date + "*.LOG", the
    // folder a Windows path, names compared without regard to case, in name order.
    // Empty when the folder does not exist.
    static QList<TEntry> list(const QString& folder, const QString& prefix, const QString& date);

    // A line ends at LF or CR LF; a CR not followed by LF is dropped from the line.
    static QStringList lines(const QString& text);
    // The message of a line holding " RX:": the rest after the marker, trimmed.
    static std::optional<QString> message(const QString& line);
    // The messages of a log's bytes (Windows-1252), in their order.
    static QStringList messages(const QByteArray& bytes);
    // The messages of a log file, in their order. Throws TIOError when it cannot be read.
    static QStringList readMessages(const QString& path);

    static QString alarmCounter(qint32 current, qint32 total);
    static QString resultCounter(qint32 current, qint32 total);
    // The seconds box in milliseconds; fallbackSeconds when it holds no usable whole number.
    static int intervalMs(const QString& seconds, int fallbackSeconds);
};
