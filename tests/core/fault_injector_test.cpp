/*
 * Tests TFaultInjector::plan. It turns one reply and a TFaultProfile into a TFaultPlan: ordered
 * Write, Pause, Reset and Close steps, the fault lines to show, and the changed wire bytes. The
 * helpers flatten a plan into its step kinds or into the bytes it writes. plans() feeds one
 * injector the same reply several times, so counted faults such as drop, reset and merge see
 * consecutive replies on one connection. HL7 faults change a message only when the injector is
 * made with hl7 true and the reply is HL7.
 */
#include "core/fault_injector.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using TKind = TFaultStep::TKind;

const QByteArray kReply("REPLY\r\n");
const QByteArray kAck("\x0bMSH|^~\\&|EGW|||||ACK^R01|1|P|2.6\rMSA|AA|2\r\x1c\r");
const QByteArray kResult("\x0bMSH|^~\\&|EGW|||||ORU^R01|7|P|2.6\rOBX|1|NM|HR||72\r\x1c\r");

// Concatenates the bytes of the Write steps only, skipping pauses, resets and closes. A plan with
// no steps gives an empty array.
QByteArray written(const TFaultPlan& plan) {
    QByteArray bytes;
    for (const TFaultStep& step : plan.steps)
        if (step.kind == TKind::Write) bytes += step.bytes;
    return bytes;
}

std::vector<TKind> kinds(const TFaultPlan& plan) {
    std::vector<TKind> result;
    for (const TFaultStep& step : plan.steps) result.push_back(step.kind);
    return result;
}

// What each of replies 1..count turns into under one profile, on one connection.
std::vector<TFaultPlan> plans(const TFaultProfile& profile, int count, const QByteArray& reply = kReply,
                              bool hl7 = false) {
    // One injector serves every reply, because its drop, reset and merge counters carry over from
    // one plan call to the next.
    TFaultInjector injector(hl7);
    std::vector<TFaultPlan> result;
    for (int i = 0; i < count; ++i) result.push_back(injector.plan(reply, profile));
    return result;
}

}  // namespace

TEST(FaultInjector, WithEveryFaultOffEachReplyIsOneWriteOfItsBytes) {
    // The default profile has every fault off, even with the HL7 faults enabled on the injector.
    for (const TFaultPlan& plan : plans({}, 3, kAck, true)) {
        EXPECT_EQ(kinds(plan), std::vector{TKind::Write});
        EXPECT_EQ(written(plan), kAck);
        EXPECT_TRUE(plan.faults.isEmpty());
    }
}

TEST(FaultInjector, CountedFaultsHitTheirReplies) {
    struct TCase {
        const char* name;
        TFaultProfile profile;
        // Per reply: what it writes ('w'), drops ('-') or resets ('r').
        const char* pattern;
    };
    // Counting starts at one. Drop every 2 hits replies 2, 4 and 6, and reset every 3 hits replies
    // 3 and 6. resetOnce with every 2 hits reply 2 and never again.
    const TCase cases[] = {
        {"drop every second", {.dropEvery = 2}, "w-w-w-"},
        {"drop every one", {.dropEvery = 1}, "------"},
        {"reset every third", {.resetEvery = 3}, "wwrwwr"},
        {"reset the second only", {.resetEvery = 2, .resetOnce = true}, "wrwwww"},
    };
    for (const TCase& each : cases) {
        std::string got;
        for (const TFaultPlan& plan : plans(each.profile, 6)) {
            const auto steps = kinds(plan);
            // No steps counts as dropped, a single Reset step as reset, and anything else as
            // written. Only a single-Write plan is checked for unchanged bytes.
            got += steps.empty() ? '-' : steps == std::vector{TKind::Reset} ? 'r' : 'w';
            if (steps == std::vector{TKind::Write}) {
                EXPECT_EQ(written(plan), kReply) << each.name;
            }
        }
        EXPECT_EQ(got, each.pattern) << each.name;
    }
    EXPECT_EQ(plans({.dropEvery = 2}, 2).back().faults, QStringList{"fault: drop"});
    EXPECT_EQ(plans({.resetEvery = 1}, 1).back().faults, QStringList{"fault: reset"});
}

TEST(FaultInjector, ShapingFaultsChangeHowTheBytesGo) {
    // Splitting the 7-byte reply into 3-byte pieces gives "REP", "LY\r" and "\n", with a 10 ms
    // Pause between each pair: five steps.
    const TFaultPlan split = plans({.splitBytes = 3, .splitGapMs = 10}, 1).back();
    EXPECT_EQ(kinds(split),
              (std::vector{TKind::Write, TKind::Pause, TKind::Write, TKind::Pause, TKind::Write}));
    EXPECT_EQ(split.steps[0].bytes, "REP");
    EXPECT_EQ(split.steps[1].ms, 10);
    EXPECT_EQ(split.steps[4].bytes, "\n");
    EXPECT_TRUE(split.inPieces());

    // The delay comes first as a Pause and the Close comes after the write. Each fault adds its
    // own line, in step order.
    const TFaultPlan delayed = plans({.delayMs = 500, .closeAfter = true}, 1).back();
    EXPECT_EQ(kinds(delayed), (std::vector{TKind::Pause, TKind::Write, TKind::Close}));
    EXPECT_EQ(delayed.steps[0].ms, 500);
    EXPECT_EQ(delayed.faults, (QStringList{"fault: delay 500 ms", "fault: close"}));

    const TFaultPlan truncated = plans({.truncateBytes = 4}, 1).back();
    // truncateBytes 4 keeps the first four bytes of the reply.
    EXPECT_EQ(written(truncated), "REPL");
    // Changed bytes travel with the plan; unchanged ones (a delay, a split) do not.
    EXPECT_EQ(truncated.wire, "REPL");
    EXPECT_TRUE(delayed.wire.isEmpty());
    EXPECT_TRUE(split.wire.isEmpty());

    // Garbage puts 16 extra bytes in front of the intact reply, and the plan does not count as in
    // pieces.
    const TFaultPlan garbled = plans({.garbageBytes = 16}, 1).back();
    EXPECT_EQ(written(garbled).size(), 16 + kReply.size());
    EXPECT_TRUE(written(garbled).endsWith(kReply));
    EXPECT_FALSE(garbled.inPieces());
}

TEST(FaultInjector, MergeHoldsRepliesUntilTheyGoInOneWrite) {
    // With mergeCount 3, replies 1, 2, 4 and 5 plan nothing. Replies 3 and 6 each carry one Write
    // holding three replies' bytes.
    const std::vector<TFaultPlan> merged = plans({.mergeCount = 3}, 6);
    for (int i : {0, 1, 3, 4}) EXPECT_TRUE(merged[i].steps.empty()) << i;
    for (int i : {2, 5}) {
        EXPECT_EQ(kinds(merged[i]), std::vector{TKind::Write}) << i;
        EXPECT_EQ(written(merged[i]), kReply + kReply + kReply) << i;
    }
}

TEST(FaultInjector, Hl7FaultsBendTheMessageAndLeaveOthersAlone) {
    struct TCase {
        const char* name;
        TFaultProfile profile;
        QByteArray ack;
        QByteArray result;
    };
    // AE and AR replace the code after MSA|, and wrong id puts WRONG before the control id. No FS
    // removes the end-block byte, no CR chops the final byte, and twice doubles the message.
    const TCase cases[] = {
        {"AE", {.ackCode = "AE"}, QByteArray(kAck).replace("MSA|AA|", "MSA|AE|"), kResult},
        {"AR", {.ackCode = "AR"}, QByteArray(kAck).replace("MSA|AA|", "MSA|AR|"), kResult},
        {"wrong id",
         {.wrongControlId = true},
         QByteArray(kAck).replace("MSA|AA|2", "MSA|AA|WRONG2"),
         kResult},
        {"no FS",
         {.noEndBlock = true},
         QByteArray(kAck).replace("\x1c", ""),
         QByteArray(kResult).replace("\x1c", "")},
        {"no CR", {.noTrailingCr = true}, kAck.chopped(1), kResult.chopped(1)},
        {"neither", {.noEndBlock = true, .noTrailingCr = true}, kAck.chopped(2), kResult.chopped(2)},
        {"twice", {.twice = true}, kAck + kAck, kResult + kResult},
        {"no ack", {.noAck = true}, QByteArray(), kResult},
    };
    for (const TCase& each : cases) {
        EXPECT_EQ(written(plans(each.profile, 1, kAck, true).back()), each.ack) << each.name;
        // The result message has no MSA segment, so the acknowledgement code and wrong id leave it
        // unchanged, and so does no ack. Only the framing faults and twice change it.
        EXPECT_EQ(written(plans(each.profile, 1, kResult, true).back()), each.result) << each.name;
        // Not HL7, or an injector without the HL7 faults: untouched.
        EXPECT_EQ(written(plans(each.profile, 1, kReply, true).back()), kReply) << each.name;
        EXPECT_EQ(written(plans(each.profile, 1, kAck, false).back()), kAck) << each.name;
    }
    EXPECT_EQ(plans({.ackCode = "AE"}, 1, kAck, true).back().faults,
              QStringList{"fault: acknowledgement AE"});
    // twice produces two steps rather than one doubled write.
    EXPECT_EQ(plans({.twice = true}, 1, kAck, true).back().steps.size(), 2u);
}
