#pragma once

#include <QString>
#include <QStringList>

// The recorded trace files of a folder, as the folder replay looks for them.
class TeGatewayTraceFolder {
public:
    static constexpr const char* kAlarmPrefix = "ALARMS_EGATEWAY";
    static constexpr const char* kResultPrefix = "RESULTS_EGATEWAY";

    // Full paths of the ordinary files (no folders, no hidden files) named prefix, anything,
    // ".log", in the folder the box text names (a Windows path is mapped). Names match
    // without regard to case and come in name order, as a Windows listing gives them.
    static QStringList list(const QString& folderText, const QString& prefix);
    // Whether a loaded file is a trace: its first line holds "RX".
    static bool isTrace(const QStringList& lines);
};
