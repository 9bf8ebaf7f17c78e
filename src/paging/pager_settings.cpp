/*
 * Stores the pager options as positional lines in a key-less file beside the executable, so each
 * value is known only by its line.
 */
#include "paging/pager_settings.h"

#include <QDir>
#include <QFileInfo>

#include "core/text_lines.h"

QString TPagerSettings::pathFor(const QString& executablePath) {
    return QFileInfo(executablePath).absoluteDir().filePath(QStringLiteral("Kestrelbox.ini"));
}

void TPagerSettings::write(const QString& path, const QStringList& values) {
    TTextLines::writeFile(path, QStringList{QStringLiteral("[options]")} + values);
}

std::optional<QStringList> TPagerSettings::read(const QString& path) {
    if (!QFileInfo::exists(path)) return std::nullopt;
    const QStringList lines = TTextLines::readFile(path);
    QStringList values;
    // Line numbers 2 to 18 map to list indexes 1 to 17, and value() gives empty past the end, so a
    // short file still yields 17 entries.
    for (int line = 2; line <= kValueCount + 1; ++line) values << lines.value(line - 1);
    return values;
}
