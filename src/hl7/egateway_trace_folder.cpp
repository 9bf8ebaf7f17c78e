/*
 * Finds the recorded eGateway trace logs in a folder, and tells a trace file from other text by
 * its first line.
 */
#include "hl7/egateway_trace_folder.h"

#include <QDir>

#include "platform/app_context.h"

QStringList TeGatewayTraceFolder::list(const QString& folderText, const QString& prefix) {
    // The pattern is mapped to a local path first, then split at its last '/' into the folder to
    // list and the name filter; with no '/', the current folder is listed. For example, prefix
    // "ALARMS_EGATEWAY" gives the filter "ALARMS_EGATEWAY*.log".
    const QString pattern =
        TAppContext::localPath(folderText + QLatin1Char('\\') + prefix + QStringLiteral("*.log"));
    const qsizetype slash = pattern.lastIndexOf(QLatin1Char('/'));
    const QDir folder(slash < 0 ? QStringLiteral(".") : pattern.left(slash + 1));
    const QStringList names = folder.entryList({pattern.mid(slash + 1)}, QDir::Files | QDir::NoDotAndDotDot,
                                               QDir::Name | QDir::IgnoreCase);
    QStringList paths;
    for (const QString& name : names) paths << folder.filePath(name);
    return paths;
}

bool TeGatewayTraceFolder::isTrace(const QStringList& lines) {
    return !lines.isEmpty() && lines.first().contains(QLatin1String("RX"));
}
