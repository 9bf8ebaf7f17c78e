/*
 * Keeps the alarm channel's five location fields in a small INI-style file whose path comes from
 * the executable's path. save writes an "[Options]" line and five key=value lines; load reads any
 * lines back and fills each key it recognises, leaving the others unset.
 */
#include "hl7/egateway_parameters.h"

#include <QFileInfo>

#include "core/text_lines.h"

QString TeGatewayParameters::pathFor(const QString& executablePath) {
    // Example: "C:\tools\sim.exe" gives "C:\tools\sim.ini".
    const qsizetype dot = executablePath.indexOf(QLatin1Char('.'));
    return (dot < 0 ? executablePath : executablePath.left(dot)) + QStringLiteral(".ini");
}

void TeGatewayParameters::save(const QString& path, const TeGatewayLocation& location) {
    TTextLines::writeFile(
        path, {QStringLiteral("[Options]"), QStringLiteral("bed=") + location.bed,
               QStringLiteral("department=") + location.department,
               QStringLiteral("parametercode=") + location.parameterCode,
               QStringLiteral("alarmevent=") + location.alarmEvent, QStringLiteral("room=") + location.room});
}

TeGatewayStoredLocation TeGatewayParameters::load(const QString& path) {
    TeGatewayStoredLocation stored;
    if (!QFileInfo::exists(path)) return stored;
    for (const QString& line : TTextLines::readFile(path)) {
        // The whole line is upper-cased, so "bed=a1" reloads as "A1"; a later line for the same
        // key overrides an earlier one, and "[Options]" matches no key.
        const QString upper = line.toUpper();
        const qsizetype equals = upper.indexOf(QLatin1Char('='));
        const QString value = equals < 0 ? upper : upper.mid(equals + 1);
        // Matching is by prefix, so a line such as "ROOMS=2" also sets room, and a bare "BED" line
        // sets bed to "BED".
        if (upper.startsWith(QLatin1String("BED"))) stored.bed = value;
        if (upper.startsWith(QLatin1String("DEPARTMENT"))) stored.department = value;
        if (upper.startsWith(QLatin1String("PARAMETERCODE"))) stored.parameterCode = value;
        if (upper.startsWith(QLatin1String("ALARMEVENT"))) stored.alarmEvent = value;
        if (upper.startsWith(QLatin1String("ROOM"))) stored.room = value;
    }
    return stored;
}
