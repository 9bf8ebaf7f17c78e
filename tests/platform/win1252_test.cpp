/*
 * Checks that TWin1252 turns text into Windows-1252 bytes, writing '?' for each character the code
 * page lacks (including each lone surrogate), and that decoding all 256 bytes then encoding the
 * result gives them back unchanged.
 */
#include "platform/win1252.h"

#include <gtest/gtest.h>

TEST(Win1252, EncodesTheCodePageAndQuestionMarksTheRest) {
    const struct {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {QStringLiteral("ABC\r\n"), QByteArray("ABC\r\n")},
        {QString(QChar(0)) + "x", QByteArray("\0x", 2)},
        {QString::fromUtf8("é€ÿ"), QByteArray("\xE9\x80\xFF")},
        {QString::fromUtf8("“ok”"), QByteArray("\x93ok\x94")},
        {QString::fromUtf8("中"), QByteArray("?")},
        {QString::fromUtf8("😀"), QByteArray("?")},
        {QString(QChar(0x81)), QByteArray("\x81")},
        // A lone half of a pair.
        {QString(QChar(0xD800)) + "a" + QChar(0xDC00), QByteArray("?a?")},
    };
    for (const auto& c : cases) {
        // append must add exactly the bytes encode gives, after the bytes already in the line and
        // without touching them.
        EXPECT_EQ(TWin1252::encode(c.text), c.bytes) << c.text.toStdString();
        QByteArray line("RX: ");
        TWin1252::append(line, c.text);
        EXPECT_EQ(line, "RX: " + c.bytes) << c.text.toStdString();
    }
}

TEST(Win1252, EveryByteSurvivesARoundTrip) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) all.append(char(b));
    const QString text = TWin1252::decode(all);
    ASSERT_EQ(text.size(), 256);
    // Byte 0x80 decodes to the euro sign, while 0xE9 keeps its Latin-1 value.
    EXPECT_EQ(text.at(0x80), QChar(0x20AC));
    EXPECT_EQ(text.at(0xE9), QChar(0xE9));
    EXPECT_EQ(TWin1252::encode(text), all);
}
