/*
 * Tests TReplayConversation end to end on small recordings. It masks HL7 times, control ids and
 * digit runs, and copies a request's control id into a recorded acknowledgement. It also groups
 * events into an opening and exchanges whose answers keep their gaps, matches requests exactly
 * first and then masked, and scales send delays by a speed. The helper at() places every event on
 * connection 1 at a millisecond offset from one fixed start.
 */
#include "replay/replay_conversation.h"

#include <gtest/gtest.h>

namespace {

// Only differences between event times are ever checked, so the start itself only has to be a
// valid moment.
const QDateTime kStart(QDate(2022, 9, 6), QTime(14, 5, 33));

// Example: at(30, kServer, "one\r\n") is a server read on connection 1 at kStart plus 30 ms.
TRecordingEvent at(int aMs, TRecordingSide aSide, const QByteArray& aBytes) {
    return {.time = kStart.addMSecs(aMs), .connection = 1, .side = aSide, .bytes = aBytes};
}

constexpr TRecordingSide kClient = TRecordingSide::Client;
constexpr TRecordingSide kServer = TRecordingSide::Server;

}  // namespace

TEST(ReplayConversation, MaskingEmptiesTheHl7TimeAndControlIdAndMakesDigitRunsAlike) {
    struct Case {
        QByteArray message;
        QByteArray masked;
    };
    // First case: the time field 20220906140533 and the control id MSG0001 become empty, while the
    // framing bytes VT and FS CR stay. Every run of digits turns into one '#', so R01 gives R#,
    // 2.4 gives #.#, 1 gives # and 12345 gives #; "9:05" likewise gives "#:#".
    const Case cases[] = {
        {"\x0bMSH|^~\\&|A|B|C|D|20220906140533||ORU^R01|MSG0001|P|2.4\rPID|1||12345\r\x1c\r",
         "\x0bMSH|^~\\&|A|B|C|D|||ORU^R#||P|#.#\rPID|#||#\r\x1c\r"},
        {"bed 12 at 9:05", "bed # at #:#"},
        {"no digits", "no digits"},
        // A short MSH has no fields to empty; nothing breaks.
        {"MSH|^~\\&|A", "MSH|^~\\&|A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TReplayConversation::masked(c.message), c.masked) << c.message.constData();
}

TEST(ReplayConversation, AnHl7AcknowledgementTakesTheRequestsControlId) {
    const QByteArray request = "\x0bMSH|^~\\&|A|B|C|D|20220906||ORU^R01|CTRL77|P|2.4\r\x1c\r";
    // The control id is the field after the message type (ORU^R01); input without an MSH segment
    // gives an empty id.
    EXPECT_EQ(TReplayConversation::controlId(request), "CTRL77");
    EXPECT_EQ(TReplayConversation::controlId("no hl7"), "");
    const QByteArray ack = "\x0bMSH|^~\\&|M||V|D|2018||ACK|1|P|2.4\rMSA|AA|1|Message Accepted\r\x1c\r\r\n";
    // Only the MSA field that holds the acknowledged id ("1") changes to CTRL77; the bytes after
    // FS, CR LF included, stay.
    EXPECT_EQ(TReplayConversation::acknowledging(ack, "CTRL77"),
              "\x0bMSH|^~\\&|M||V|D|2018||ACK|1|P|2.4\rMSA|AA|CTRL77|Message Accepted\r\x1c\r\r\n");
    // Not an acknowledgement, or no control id: the answer stays as recorded.
    EXPECT_EQ(TReplayConversation::acknowledging("<xml/>\r\n", "CTRL77"), "<xml/>\r\n");
    EXPECT_EQ(TReplayConversation::acknowledging(ack, ""), ack);
}

// The server speaks first, so "hello" lands in the opening. Each client read starts an exchange,
// and the server reads after it are its answers, so "bye" gets none.
TEST(ReplayConversation, RequestsMatchExactlyFirstThenMaskedFromTheCursorOn) {
    const TReplayConversation conversation(
        {at(0, kServer, "hello\r\n"), at(10, kClient, "status 1\r\n"), at(30, kServer, "one\r\n"),
         at(50, kServer, "more\r\n"), at(100, kClient, "status 2\r\n"), at(120, kServer, "two\r\n"),
         at(200, kClient, "bye\r\n")},
        kServer, TFraming::LinesCrLf);
    ASSERT_EQ(conversation.opening().size(), 1);
    EXPECT_EQ(conversation.opening()[0].bytes, "hello\r\n");
    ASSERT_EQ(conversation.exchanges().size(), 3);
    // Each answer keeps its pause after what came before it, read by read.
    EXPECT_EQ(conversation.exchanges()[0].answers.size(), 2);
    // First answer: 30 - 10 = 20 ms after the request.
    EXPECT_EQ(conversation.exchanges()[0].answers[0].gapMs, 20);
    // Second answer: 50 - 30 = 20 ms after the first answer, not after the request.
    EXPECT_EQ(conversation.exchanges()[0].answers[1].gapMs, 20);
    EXPECT_TRUE(conversation.exchanges()[2].answers.isEmpty());

    EXPECT_EQ(conversation.match("status 2\r\n"), 1);
    // An exact match is found even before the cursor 2.
    EXPECT_EQ(conversation.match("status 1\r\n", 2), 0);
    // Masked: the first one from the cursor on.
    EXPECT_EQ(conversation.match("status 9\r\n", 0), 0);
    EXPECT_EQ(conversation.match("status 9\r\n", 1), 1);
    // "status x" has no digits, so its masked form matches nothing and gives -1.
    EXPECT_EQ(conversation.match("status x\r\n"), -1);
}

// Here the client side is the simulated device. A delay is its gap from the previous event divided
// by the speed. At speed 2: A is 0, B is 400/2 = 200, C is (1500 - 500)/2 = 500 counted from the
// ack, and D is 100/2 = 50. B awaits an answer because the server's ack follows it.
TEST(ReplayConversation, AConnectingDeviceSendsAtTheRecordedPaceTimesTheSpeed) {
    const TReplayConversation conversation(
        {at(0, kClient, "A"), at(400, kClient, "B"), at(500, kServer, "ack"), at(1500, kClient, "C"),
         at(1600, kClient, "D")},
        kClient, TFraming::PerRead);
    const QList<TReplayStep> steps = conversation.steps(2.0);
    ASSERT_EQ(steps.size(), 4);
    const int delays[] = {0, 200, 500, 50};
    const bool awaits[] = {false, true, false, false};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(steps[i].delayMs, delays[i]) << i;
        EXPECT_EQ(steps[i].awaitsAnswer, awaits[i]) << i;
    }
    // At speed 1 the gaps stay as recorded: 400 ms.
    EXPECT_EQ(conversation.steps(1.0)[1].delayMs, 400);
    // At speed 0.5 the 100 ms gap doubles to 200.
    EXPECT_EQ(conversation.steps(0.5)[3].delayMs, 200);
}
