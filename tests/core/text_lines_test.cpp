/*
 * Checks line splitting and line files. split treats CR, LF and CR LF each as one line end, and
 * drops only a final empty piece. writeFile and readFile round-trip lines as Windows-1252 text
 * with CR LF endings. They raise TIOError when a file cannot be read or written.
 */
#include "core/text_lines.h"

#include <gtest/gtest.h>

#include <QFile>

#include "platform/errors.h"
#include "temp_folder.h"

TEST(TextLines, LinesEndAtCrLfOrCrLfAndAFinalEndAddsNoLine) {
    struct Case {
        QString text;
        QStringList lines;
    };
    // LF followed by CR counts as two line ends and gives an empty middle line, unlike CR followed
    // by LF; other control characters stay inside the line.
    const Case cases[] = {
        {QString(), {}},
        {QStringLiteral("a"), {QStringLiteral("a")}},
        {QStringLiteral("a\r\nb\r\n"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a\rb\nc"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {QStringLiteral("a\n\n"), {QStringLiteral("a"), QString()}},
        {QStringLiteral("\n"), {QString()}},
        {QStringLiteral("a\n\rb"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QStringLiteral("\x0b"
                        "x\x1c\r\n"),
         {QStringLiteral("\x0b"
                         "x\x1c")}},
    };
    for (const Case& c : cases) EXPECT_EQ(TTextLines::split(c.text), c.lines) << qPrintable(c.text);
}

TEST(TextLines, FilesAreWindows1252WithCrLf) {
    TTempWorkingFolder folder;
    const QString path = folder.filePath("t.txt");
    TTextLines::writeFile(path, {QStringLiteral("caf\u00e9 \u20ac"), QString()});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The é and the € each become a single byte, and the trailing empty line still gets its own CR
    // LF.
    EXPECT_EQ(file.readAll(), QByteArray("caf\xe9 \x80\r\n\r\n"));
    EXPECT_EQ(TTextLines::readFile(path), (QStringList{QStringLiteral("caf\u00e9 \u20ac"), QString()}));
}

TEST(TextLines, UnreadableOrUnwritableFilesRaiseIoErrors) {
    TTempWorkingFolder folder;
    EXPECT_THROW(TTextLines::readFile(folder.filePath("missing.txt")), TIOError);
    EXPECT_THROW(TTextLines::readFile(folder.path()), TIOError);
    EXPECT_THROW(TTextLines::writeFile(folder.filePath("no/such/folder.txt"), {QStringLiteral("x")}),
                 TIOError);
}
