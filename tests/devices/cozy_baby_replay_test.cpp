/*
 * Tests the static helpers of TCozyBabyReplay that read a trace file into lines and take labels,
 * packet text and hex bytes out of them, plus the port-text parsing of TCozyBabyPort. Each test
 * feeds literal inputs and compares results, so no device or socket is involved.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "devices/cozy_baby_port.h"
#include "devices/cozy_baby_replay.h"
#include "platform/errors.h"
#include "temp_folder.h"

namespace {

TEST(CozyBabyReplayTest, LabelsRunToTheFirstColon) {
    const std::pair<const char*, const char*> cases[] = {
        {"gateway:10:00:55:hex:-A0", "gateway"},
        {"echo quessel 10:02:13:hex:-A0", "echo quessel 10"},
        {"conn.velmorax :10:05:51:hex:-A0", "conn.velmorax "},
        {"no colon -A0-A2", ""},
    };
    // A label keeps spaces and digits up to the colon: "echo quessel 10:02…" gives "echo quessel
    // 10". A line with no colon gets an empty label.
    for (const auto& [line, label] : cases) EXPECT_EQ(TCozyBabyReplay::lineLabel(line), label) << line;
}

TEST(CozyBabyReplayTest, PacketLinesAndTheirText) {
    EXPECT_TRUE(TCozyBabyReplay::isPacketLine("10:00:55:hex:-A0-A2-00-02"));
    EXPECT_FALSE(TCozyBabyReplay::isPacketLine("10:00:55:Bambino:;MAC-EGW:A0-A2-"));
    EXPECT_EQ(TCozyBabyReplay::packetText("10:00:55:hex:-A0-A2-00"), "A0-A2-00");
    EXPECT_EQ(TCozyBabyReplay::packetText("no dash"), "");
}

TEST(CozyBabyReplayTest, PiecesAreHexadecimalBytesAndEmptyOnesAreSkipped) {
    // Pieces split at dashes. The empty piece between "--" and the trailing empty piece are
    // dropped, and case does not matter. " D " is read as 0D, so blanks around a piece are
    // ignored, and "1FF" yields FF. Prefixes, signs, non-hex letters and seventeen digits throw.
    EXPECT_EQ(TCozyBabyReplay::bytes("A0-a2--0-1FF- D -"), QByteArray::fromHex("A0A200FF0D"));
    for (const char* bad : {"G1", "0x12", "+1", "12345678901234567"})
        EXPECT_THROW(TCozyBabyReplay::pieceByte(bad), TError) << bad;
    try {
        TCozyBabyReplay::bytes("A0-ZZ-B3");
        FAIL();
    } catch (const TError& error) {
        EXPECT_EQ(error.text(), "'ZZ' is not a valid hexadecimal number");
    }
}

TEST(CozyBabyReplayTest, TraceFilesSplitAtAnyLineBreak) {
    TTempWorkingFolder folder;
    QFile file(folder.filePath("trace.log"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // CRLF, LF and a lone CR each end a line. The byte F6 is read back as ö. The final break adds
    // no empty line, so the doubled CRLF gives just one empty entry.
    file.write("one\r\ntwo\nthree\rf\xF6ur\r\n\r\n");
    file.close();
    EXPECT_EQ(TCozyBabyReplay::loadLines(file.fileName()),
              (QStringList{"one", "two", "three", QStringLiteral(u"föur"), ""}));
    EXPECT_THROW(TCozyBabyReplay::loadLines(folder.filePath("missing.log")), TIOError);
}

TEST(CozyBabyPortTest, TheClientConnectsToPort0WhenTheTextIsNoNumber) {
    const std::tuple<const char*, int> cases[] = {
        {"4567", 4567}, {"", 0}, {"0", 0}, {"x1", 0}, {"65535", 65535}, {" 80 ", 80},
    };
    // Surrounding blanks are ignored, so " 80 " gives 80, while empty or non-numeric text falls
    // back to port 0.
    for (const auto& [text, client] : cases) EXPECT_EQ(TCozyBabyPort::clientPort(text), client) << text;
}

}  // namespace
