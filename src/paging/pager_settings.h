#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// "Kestrelbox.ini" beside the executable: a header line and one value a line, no keys.
class TPagerSettings {
public:
    // Lines 2 to 18.
    static constexpr int kValueCount = 17;

    static QString pathFor(const QString& executablePath);
    // "[options]" and the values, each line ended by CR LF. Throws TIOError.
    static void write(const QString& path, const QStringList& values);
    // Lines 2 to 18 whatever line 1 holds, a missing line read as empty, later lines ignored;
    // nothing when the file does not exist. Throws TIOError when it cannot be read.
    static std::optional<QStringList> read(const QString& path);
};
