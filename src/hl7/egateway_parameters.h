#pragma once

#include <QString>
#include <optional>

// The location and codes the eGateway alarm channel keeps between runs.
struct TeGatewayLocation {
    QString bed;
    QString department;
    QString parameterCode;
    QString alarmEvent;
    QString room;
};

// What a parameters file holds; a key without a line stays empty.
struct TeGatewayStoredLocation {
    std::optional<QString> bed;
    std::optional<QString> department;
    std::optional<QString> parameterCode;
    std::optional<QString> alarmEvent;
    std::optional<QString> room;
};

// The parameters file: six lines in the Windows-1252 code page, CR LF line ends.
class TeGatewayParameters {
public:
    // The executable's full path up to its first "." (the whole path when it has none), plus
    // ".ini": a folder name with a dot therefore moves the file up to that folder's name.
    static QString pathFor(const QString& executablePath);

    // Creates or overwrites the file. Throws TIOError.
    static void save(const QString& path, const TeGatewayLocation& location);
    // Nothing when the file does not exist. Lines are upper-cased and matched by key
    // prefix; the value is what follows the first "=", or the whole line without one.
    // Throws TIOError when the file exists but cannot be read.
    static TeGatewayStoredLocation load(const QString& path);
};
