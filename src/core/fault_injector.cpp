/*
 * Turns one reply into the steps a connection plays to misbehave on purpose, with a text line for
 * each fault applied. plan() applies the profile in a fixed order: the HL7 edits, then drop,
 * reset, delay, truncate, garbage, merge, split and close. A drop, a reset, a held merge or a
 * skipped acknowledgement ends the plan early. The injector keeps its reply count and the merged
 * replies held so far between calls.
 */
#include "core/fault_injector.h"

#include <QRandomGenerator>
#include <algorithm>

namespace {

// The FS byte that ends the message envelope; the byte after it is the trailing CR that
// noTrailingCr removes.
constexpr char kEndBlock = '\x1c';
// Bounds what a profile can make a reply grow by.
constexpr int kMaxGarbage = 1024 * 1024;

QString fault(const QString& aWhat) {
    return QStringLiteral("fault: ") + aWhat;
}

// Where the segment starts: at the message's start or after a segment end.
qsizetype segment(const QByteArray& aMessage, const char* aName) {
    // Every match is tried in turn, so a name found inside a field is skipped; a '\x0b' before it
    // also counts as a segment start.
    for (qsizetype at = aMessage.indexOf(aName); at >= 0; at = aMessage.indexOf(aName, at + 1)) {
        if (at == 0) return at;
        const char before = aMessage.at(at - 1);
        if (before == '\r' || before == '\n' || before == '\x0b') return at;
    }
    return -1;
}

bool endsSegment(char aByte) {
    return aByte == '\r' || aByte == '\n' || aByte == kEndBlock;
}

// The [start, end) of field aIndex (1 = after the segment name) of the segment at
// aSegment; {-1, -1} when the segment ends before it.
std::pair<qsizetype, qsizetype> field(const QByteArray& aMessage, qsizetype aSegment, int aIndex) {
    qsizetype start = aSegment;
    // Each pass skips past the next '|'; with aIndex 2 on "MSA|AA|123\r", start ends at 7 and the
    // field is [7, 10), "123".
    for (int i = 0; i < aIndex; ++i) {
        while (start < aMessage.size() && aMessage.at(start) != '|') {
            if (endsSegment(aMessage.at(start))) return {-1, -1};
            ++start;
        }
        if (start == aMessage.size()) return {-1, -1};
        ++start;
    }
    qsizetype end = start;
    while (end < aMessage.size() && aMessage.at(end) != '|' && !endsSegment(aMessage.at(end))) ++end;
    return {start, end};
}

QByteArray garbage(int aCount) {
    QByteArray bytes(aCount, Qt::Uninitialized);
    for (char& byte : bytes) byte = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

}  // namespace

bool TFaultPlan::inPieces() const {
    return std::count_if(steps.begin(), steps.end(),
                         [](const TFaultStep& aStep) { return aStep.kind == TFaultStep::TKind::Write; }) > 1;
}

std::vector<std::pair<QString, QByteArray>> TFaultPlan::lines() const {
    std::vector<std::pair<QString, QByteArray>> result;
    for (const QString& each : faults) result.emplace_back(each, QByteArray());
    if (!wire.isEmpty())
        result.emplace_back(fault(QStringLiteral("%1 bytes on the wire").arg(wire.size())), wire);
    return result;
}

bool TFaultInjector::isAcknowledgement(const QByteArray& aMessage) {
    return segment(aMessage, "MSA|") >= 0;
}

QByteArray TFaultInjector::changeHl7(QByteArray aMessage, const TFaultProfile& aProfile,
                                     QStringList& aFaults) {
    const qsizetype msa = segment(aMessage, "MSA|");
    // "WRONG" goes before the first byte of MSA-2, so control id "123" becomes "WRONG123".
    if (msa >= 0 && aProfile.wrongControlId) {
        const auto [start, end] = field(aMessage, msa, 2);
        if (start >= 0) {
            aMessage.insert(start, "WRONG");
            aFaults << fault(QStringLiteral("wrong control id"));
        }
    }
    if (msa >= 0 && !aProfile.ackCode.isEmpty()) {
        // MSA-1 is replaced whole, whatever its length; without a field 1 the message stays as it
        // is and no fault is listed.
        const auto [start, end] = field(aMessage, msa, 1);
        if (start >= 0) {
            aMessage.replace(start, end - start, aProfile.ackCode.toLatin1());
            aFaults << fault(QStringLiteral("acknowledgement ") + aProfile.ackCode);
        }
    }
    const qsizetype endBlock = aMessage.lastIndexOf(kEndBlock);
    if (aProfile.noTrailingCr) {
        // Removing the byte after the FS first keeps endBlock valid for the FS removal below; with
        // no FS, the message's last byte is taken as the trailing CR.
        const qsizetype cr = endBlock >= 0 ? endBlock + 1 : aMessage.size() - 1;
        if (cr >= 0 && cr < aMessage.size() && aMessage.at(cr) == '\r') {
            aMessage.remove(cr, 1);
            aFaults << fault(QStringLiteral("no trailing CR"));
        }
    }
    if (aProfile.noEndBlock && endBlock >= 0) {
        aMessage.remove(endBlock, 1);
        aFaults << fault(QStringLiteral("no FS"));
    }
    return aMessage;
}

TFaultPlan TFaultInjector::plan(const QByteArray& aReply, const TFaultProfile& aProfile) {
    TFaultPlan plan;
    // An all-off profile passes the reply through as one write without advancing fCount, so drop
    // and reset count faulted replies only.
    if (aProfile == TFaultProfile()) {
        plan.steps.push_back({TFaultStep::TKind::Write, aReply, 0});
        return plan;
    }
    ++fCount;
    QByteArray bytes = aReply;
    int copies = 1;
    if (fHl7 && segment(bytes, "MSH|") >= 0) {
        if (aProfile.noAck && isAcknowledgement(bytes)) {
            plan.faults << fault(QStringLiteral("no acknowledgement"));
            return plan;
        }
        bytes = changeHl7(bytes, aProfile, plan.faults);
        if (aProfile.twice) {
            copies = 2;
            plan.faults << fault(QStringLiteral("sent twice"));
        }
    }
    // fCount is 1 for the first faulted reply, so dropEvery 3 drops the 3rd, the 6th and so on;
    // drop is checked before reset, so a reply that both hit is dropped.
    if (aProfile.dropEvery > 0 && fCount % aProfile.dropEvery == 0) {
        plan.faults << fault(QStringLiteral("drop"));
        return plan;
    }
    if (aProfile.resetEvery > 0 && fCount % aProfile.resetEvery == 0 && !(aProfile.resetOnce && fResetDone)) {
        fResetDone = true;
        plan.faults << fault(QStringLiteral("reset"));
        plan.steps.push_back({TFaultStep::TKind::Reset, {}, 0});
        return plan;
    }
    if (aProfile.delayMs > 0) {
        plan.faults << fault(QStringLiteral("delay %1 ms").arg(aProfile.delayMs));
        plan.steps.push_back({TFaultStep::TKind::Pause, {}, aProfile.delayMs});
    }
    // Truncating before garbage is prepended means the garbage adds to the cut length: truncate 10
    // with garbage 5 puts 15 bytes on the wire.
    if (aProfile.truncateBytes > 0 && bytes.size() > aProfile.truncateBytes) {
        bytes.truncate(aProfile.truncateBytes);
        plan.faults << fault(QStringLiteral("truncate to %1 bytes").arg(aProfile.truncateBytes));
    }
    if (aProfile.garbageBytes > 0) {
        const int count = std::min(aProfile.garbageBytes, kMaxGarbage);
        bytes.prepend(garbage(count));
        plan.faults << fault(QStringLiteral("%1 bytes of garbage").arg(count));
    }
    if (aProfile.mergeCount > 1) {
        // Each held reply already carries its copies: with mergeCount 3 and twice on, the third
        // plan writes six copies as one run of bytes.
        fHeld << bytes.repeated(copies);
        if (fHeld.size() < aProfile.mergeCount) {
            plan.faults << fault(
                QStringLiteral("merge: held %1 of %2").arg(fHeld.size()).arg(aProfile.mergeCount));
            return plan;
        }
        plan.faults << fault(QStringLiteral("merge: %1 in one write").arg(fHeld.size()));
        bytes = fHeld.join();
        fHeld.clear();
        copies = 1;
    }
    for (int i = 0; i < copies; ++i) writeSteps(bytes, aProfile, plan);
    if (aProfile.closeAfter) {
        plan.faults << fault(QStringLiteral("close"));
        plan.steps.push_back({TFaultStep::TKind::Close, {}, 0});
    }
    QByteArray wire;
    for (const TFaultStep& step : plan.steps) wire += step.bytes;
    // Pause, Reset and Close steps hold no bytes, so wire is the writes joined; it stays empty
    // when they equal the reply.
    if (wire != aReply) plan.wire = wire;
    return plan;
}

void TFaultInjector::writeSteps(const QByteArray& aBytes, const TFaultProfile& aProfile,
                                TFaultPlan& aPlan) const {
    // A reply no longer than splitBytes goes as one write with no split line. Split by 4, 10 bytes
    // become writes of 4, 4 and 2, with a pause before the second and third when splitGapMs is
    // set.
    if (aProfile.splitBytes <= 0 || aBytes.size() <= aProfile.splitBytes) {
        aPlan.steps.push_back({TFaultStep::TKind::Write, aBytes, 0});
        return;
    }
    aPlan.faults << fault(QStringLiteral("split into pieces of %1 bytes").arg(aProfile.splitBytes));
    for (qsizetype at = 0; at < aBytes.size(); at += aProfile.splitBytes) {
        if (at > 0 && aProfile.splitGapMs > 0)
            aPlan.steps.push_back({TFaultStep::TKind::Pause, {}, aProfile.splitGapMs});
        aPlan.steps.push_back({TFaultStep::TKind::Write, aBytes.mid(at, aProfile.splitBytes), 0});
    }
}
