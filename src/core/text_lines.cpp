/*
 * Reads and writes text as lists of lines: files are decoded from and encoded to Windows-1252,
 * built-in resources are read as Latin-1, and both reads split on any line end through split(). A
 * file that cannot be opened, read or fully written raises TIOError; a missing resource raises
 * TError.
 */
#include "core/text_lines.h"

#include <QFile>

#include "platform/errors.h"
#include "platform/win1252.h"

QStringList TTextLines::split(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) continue;
        lines << text.mid(start, i - start);
        // CR LF is one line end, but CR and LF apart are two: "a\r\n\nb" gives "a", "", "b".
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) ++i;
        start = i + 1;
    }
    // Trailing text without a line end is kept: "a\nb" gives "a", "b", while "a\n" gives only "a"
    // and empty text gives no lines.
    if (start < text.size()) lines << text.mid(start);
    return lines;
}

QStringList TTextLines::readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TIOError(QStringLiteral("Cannot open file \"%1\": %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // A file that opens but fails during readAll() is reported apart from one that cannot be
    // opened.
    if (file.error() != QFileDevice::NoError)
        throw TIOError(QStringLiteral("Cannot read file \"%1\": %2").arg(path, file.errorString()));
    return split(TWin1252::decode(bytes));
}

void TTextLines::writeFile(const QString& path, const QStringList& lines) {
    QByteArray bytes;
    // The last line gets CR LF too, so reading the file back with split() gives the same lines.
    for (const QString& line : lines) bytes += TWin1252::encode(line) + "\r\n";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
        !file.flush())
        throw TIOError(QStringLiteral("Cannot write file \"%1\": %2").arg(path, file.errorString()));
}

QStringList TTextLines::readResource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw TError(QStringLiteral("Missing built-in text %1").arg(path));
    // Built-in texts are decoded as Latin-1, not Windows-1252 as files on disk are.
    return split(QString::fromLatin1(file.readAll()));
}
