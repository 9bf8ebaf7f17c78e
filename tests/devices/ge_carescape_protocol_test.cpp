/*
 * Tests TGECarescapeProtocol directly, without panel or sockets, against the ge_expected frames.
 * The alarm frame is checked for every combination of the five slots. The canned Asystolie and
 * NIBD answers are checked for their precedence, and every stored frame for its length field,
 * checksum and flag bytes. The last test shows that GetResponse picks the answer from the
 * sixteenth character of the message alone.
 */
#include "devices/ge_carescape_protocol.h"

#include <gtest/gtest.h>

#include "platform/errors.h"

#include "ge_carescape_expected.h"

namespace {

using namespace ge_expected;

// Bit n of the mask ticks slot n, so 0b00101 ticks slots 0 and 2, and 31 ticks all five.
TGECarescapeAlarms slotsFrom(unsigned mask) {
    TGECarescapeAlarms alarms;
    for (int slot = 0; slot < 5; ++slot) alarms.alarmSlots[std::size_t(slot)] = (mask >> slot) & 1;
    return alarms;
}

}  // namespace

TEST(GECarescapeProtocol, EveryChoiceOfSlotsSplicesTheTickedPiecesWithAValidChecksum) {
    for (unsigned mask = 0; mask < 32; ++mask) {
        SCOPED_TRACE(testing::Message() << "slots mask " << mask);
        const QByteArray frame = TGECarescapeProtocol::GetAlarmResponse(slotsFrom(mask));
        // Each slot is 98 bytes whichever are ticked, so the frame stays 553 bytes: a 43-byte
        // head, slots starting at 43 + 98·slot, and tail bytes from 533.
        ASSERT_EQ(frame.size(), 553);
        EXPECT_EQ(frame.left(43), head());
        for (int slot = 0; slot < 5; ++slot)
            EXPECT_EQ(frame.mid(43 + 98 * slot, 98), (mask >> slot) & 1 ? slotPiece(slot) : emptySlot())
                << "slot " << slot + 1;
        // Only the first 18 tail bytes are fixed. The checksum at 551 changes with the slots, so
        // it is checked against checksumOf instead.
        EXPECT_EQ(frame.mid(533, 18), tail().left(18));
        EXPECT_EQ(quint8(frame[551]), checksumOf(frame));
        EXPECT_EQ(frame.right(1), "\x7E");
    }
}

TEST(GECarescapeProtocol, StoredChecksumOnlyFitsAllFiveSlots) {
    EXPECT_EQ(TGECarescapeProtocol::GetAlarmResponse(slotsFrom(0b11111)),
              head() + slotPiece(0) + slotPiece(1) + slotPiece(2) + slotPiece(3) + slotPiece(4) + tail());
    QByteArray none = head() + emptySlot() + emptySlot() + emptySlot() + emptySlot() + emptySlot() + tail();
    // With no slot ticked, the checksum byte must be D2 rather than the stored 74.
    none[551] = char(0xD2);
    EXPECT_EQ(TGECarescapeProtocol::GetAlarmResponse(slotsFrom(0)), none);
}

TEST(GECarescapeProtocol, CannedAnswersReplaceTheComposedOneAndNibdWins) {
    const struct {
        bool asystolie, nibd;
        unsigned slotMask;
        QByteArray expected;
    } cases[] = {
        {true, false, 0, asystolieAnswer()},
        {true, false, 0b10101, asystolieAnswer()},
        {false, true, 0b01010, nibdAnswer()},
        {true, true, 0b11111, nibdAnswer()},
    };
    // The Asystolie answer ignores the ticked slots. NIBD is returned whenever it is ticked, even
    // together with Asystolie and every slot.
    for (const auto& c : cases) {
        TGECarescapeAlarms alarms = slotsFrom(c.slotMask);
        alarms.asystolie = c.asystolie;
        alarms.nibd = c.nibd;
        EXPECT_EQ(TGECarescapeProtocol::GetAlarmResponse(alarms), c.expected)
            << "asystolie " << c.asystolie << " nibd " << c.nibd << " slots " << c.slotMask;
    }
    EXPECT_EQ(asystolieAnswer().size(), 874);
    EXPECT_EQ(nibdAnswer().size(), 553);
}

TEST(GECarescapeProtocol, ParameterAnswerIsTheStoredFrame) {
    const QByteArray expected = parameterAnswer();
    ASSERT_EQ(expected.size(), 321);
    EXPECT_EQ(TGECarescapeProtocol::GetParameterResponse(), expected);
}

TEST(GECarescapeProtocol, EveryStoredFrameSatisfiesTheChecksumRuleAndItsLength) {
    const struct {
        const char* name;
        QByteArray frame;
        int recordLength;
    } frames[] = {
        {"NIBD", TGECarescapeProtocol::GetAlarmResponse({{}, false, true}), 550},
        {"Asystolie alarm", TGECarescapeProtocol::GetAlarmResponse({{}, true, false}).left(553), 550},
        {"Asystolie parameters", TGECarescapeProtocol::GetAlarmResponse({{}, true, false}).mid(553), 318},
        {"parameters", TGECarescapeProtocol::GetParameterResponse(), 318},
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(f.name);
        ASSERT_EQ(f.frame.size(), f.recordLength + 3);
        // Bytes 1 and 2 hold the record length, low byte first, three less than the frame size:
        // 0x0226 = 550 for 553 bytes.
        EXPECT_EQ(quint8(f.frame[1]) | quint8(f.frame[2]) << 8, f.recordLength);
        EXPECT_EQ(quint8(f.frame[f.frame.size() - 2]), checksumOf(f.frame));
        EXPECT_EQ(TGECarescapeProtocol::checksum(f.frame), checksumOf(f.frame));
        EXPECT_EQ(f.frame.front(), '\x7E');
        EXPECT_EQ(f.frame.back(), '\x7E');
        EXPECT_FALSE(f.frame.mid(1, f.frame.size() - 2).contains('\x7E'));
        EXPECT_FALSE(f.frame.mid(1, f.frame.size() - 2).contains('\x7D'));
    }
}

TEST(GECarescapeProtocol, TheSixteenthCharacterChoosesTheAnswer) {
    const QByteArray alarm = TGECarescapeProtocol::GetAlarmResponse({});
    const QByteArray parameters = parameterAnswer();
    const QString prefix = QStringLiteral("0123456789ABCDE");
    // Messages shorter than 16 characters get nothing, even with 4 as the 15th. A sixteenth
    // character of 4 gives the alarm and 0 the parameter frame, and characters after it are
    // ignored. Any other sixteenth, the replacement character included, gives an empty answer,
    // while a replacement character elsewhere does not matter.
    const struct {
        QString message;
        QByteArray expected;
    } cases[] = {
        {prefix, {}},
        {QString(prefix).replace(14, 1, QChar(4)), {}},
        {prefix + QChar(4), alarm},
        {prefix + QChar(0), parameters},
        {prefix + QChar(4) + QStringLiteral("more"), alarm},
        {prefix + QChar(0) + QChar(4), parameters},
        {prefix + QChar(1), {}},
        {prefix + QChar(QChar::ReplacementCharacter), {}},
        {QString(prefix).replace(3, 1, QChar(QChar::ReplacementCharacter)) + QChar(4), alarm},
        {{}, {}},
    };
    for (const auto& c : cases) {
        // Default alarms are passed, so the alarm cases equal GetAlarmResponse({}).
        EXPECT_EQ(TGECarescapeProtocol::GetResponse(c.message, {}), c.expected)
            << "length " << c.message.size() << ", 16th "
            << (c.message.size() > 15 ? c.message[15].unicode() : -1);
    }
}
