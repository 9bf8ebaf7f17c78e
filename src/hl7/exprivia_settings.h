#pragma once

#include <QString>

// The default texts of the Exprivia panel's two folder boxes live in the program's
// settings (organisation and application "Tessaly", INI format), so each desk can set
// its own. Until they are set there, the built-in defaults are stored and used.
class TExpriviaSettings {
public:
    // "Exprivia/LogFolder": where the interface logs are, a Windows path under the drive root.
    static QString logFolder();
    // "Exprivia/OutputFolder": where FILE output goes, a folder on the user's desktop.
    static QString outputFolder();

    static const QString kLogFolderName;
    static const QString kOutputFolderName;
};
