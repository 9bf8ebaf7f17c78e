#pragma once

#include <QString>
#include <QStringList>

// Where the Exprivia interface logs are and how they are named.
class TExpriviaLog {
public:
    // The log families as the panel lists them.
    static QStringList families();
    // The file-name prefix of a family entry ("BroadCast" is "BroadCastAnagrafiche.").
    static QString prefix(int family);
    // folder + prefix + date, the folder used as typed (it must end with a separator).
    static QString fileName(const QString& folder, int family, const QString& date);

    // The file a Windows path names on this system. A name that differs only in
    // case is the same file, as on Windows; the path as mapped when none exists.
    static QString localFile(const QString& windowsPath);
    // The whole log as text of the Western European code page. Throws TIOError.
    static QString read(const QString& path);

    // A day's log is far smaller; a larger file is refused rather than exhausting memory.
    static constexpr qint64 kMaxLogSize = 256 * 1024 * 1024;
};
