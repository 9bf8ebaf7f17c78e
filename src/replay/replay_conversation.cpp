/*
 * Turns one recorded connection into what a replay needs on either side. The constructor lines up
 * the recording's messages: it cuts the peer's reads into messages with a TFrameSplitter and keeps
 * each device read whole. It then groups them into the device's opening answers and request/answer
 * exchanges, keeping a masked copy of each request in fMasked at the same index. match looks
 * requests up in these exchanges for the server role, and steps turns the same messages into timed
 * sends for the client role. The static helpers read and rewrite HL7 fields by finding segment
 * names and counting '|' separators.
 */
#include "replay/replay_conversation.h"

#include <cmath>
#include <limits>

namespace {

// Spans that run backwards become 0 and spans past int's range are capped, so a pause is never
// negative and never wraps.
int msBetween(const QDateTime& aFrom, const QDateTime& aTo) {
    const qint64 ms = aFrom.msecsTo(aTo);
    return int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max()));
}

// fieldSpan stops at these bytes, so a field never runs on into the next segment or past the MLLP
// end byte.
bool segmentEnd(char c) {
    return c == '\r' || c == '\n' || c == '\x1c';
}

// Where segment aName starts (at its name), from aFrom on; -1 for none.
qsizetype findSegment(const QByteArray& aMessage, const char* aName, qsizetype aFrom = 0) {
    // A hit counts only at the message start, after a segment end or after VT, and only when '|'
    // follows its three letters, so "MSH" inside a field is passed over. Searching again from at +
    // 1 finds later segments of the same name.
    for (qsizetype at = aMessage.indexOf(aName, aFrom); at >= 0; at = aMessage.indexOf(aName, at + 1)) {
        const bool starts = at == 0 || segmentEnd(aMessage.at(at - 1)) || aMessage.at(at - 1) == '\x0b';
        if (starts && at + 3 < aMessage.size() && aMessage.at(at + 3) == '|') return at;
    }
    return -1;
}

// Field aIndex of the segment at aSegment (its name is field 0), as [first, last).
std::pair<qsizetype, qsizetype> fieldSpan(const QByteArray& aMessage, qsizetype aSegment, int aIndex) {
    // Field 0 is the name and each loop step passes one '|'. For "MSH|a|b" with aIndex 2 it passes
    // '|' at 3 and at 5 and returns [6, 7). Because MSH-1 is the separator itself, index n here is
    // MSH-(n+1), while for MSA index 2 is MSA-2.
    qsizetype at = aSegment;
    for (int field = 0; field < aIndex; ++field) {
        while (at < aMessage.size() && aMessage.at(at) != '|' && !segmentEnd(aMessage.at(at))) ++at;
        // A segment with fewer fields gives {-1, -1}, which every caller reads as "no such field".
        if (at >= aMessage.size() || aMessage.at(at) != '|') return {-1, -1};
        ++at;
    }
    qsizetype end = at;
    while (end < aMessage.size() && aMessage.at(end) != '|' && !segmentEnd(aMessage.at(end))) ++end;
    return {at, end};
}

}  // namespace

TReplayConversation::TReplayConversation(const QList<TRecordingEvent>& aEvents, TRecordingSide aDevice,
                                         TFraming aFraming) {
    // The peer's reads are cut into the messages the replay will match.
    TFrameSplitter peerSplitter(aFraming);
    for (const TRecordingEvent& event : aEvents) {
        const bool device = event.side == aDevice;
        // A device's read stays one answer, so its pacing is replayed read by read.
        const QList<QByteArray> parts =
            device ? QList<QByteArray>{event.bytes} : peerSplitter.add(event.bytes);
        if (device && event.bytes.isEmpty()) continue;
        // The message before takes endsRun when this event is from the other side, even if this
        // peer read completed no message yet.
        if (!fMessages.isEmpty() && fMessages.last().device != device) fMessages.last().endsRun = true;
        for (const QByteArray& part : parts) fMessages << TMessage{event.time, part, device, false};
    }
    // A peer message still incomplete when the recording ends becomes a last request, stamped with
    // the last event's time.
    if (!peerSplitter.pending().isEmpty())
        fMessages << TMessage{aEvents.isEmpty() ? QDateTime() : aEvents.last().time,
                              peerSplitter.takePending(), false, false};
    if (!fMessages.isEmpty()) fMessages.last().endsRun = true;

    // Each gap counts from the message just before, of either side. A request at 10.000 s answered
    // at 10.250 s and 10.300 s gives gaps of 250 and 50. Device messages before any request go to
    // fOpening.
    QDateTime previous;
    for (const TMessage& message : fMessages) {
        if (!message.device) {
            fExchanges << TReplayExchange{message.bytes, {}};
            fMasked << masked(message.bytes);
        } else {
            const TReplayAnswer answer{previous.isValid() ? msBetween(previous, message.time) : 0,
                                       message.bytes};
            (fExchanges.isEmpty() ? fOpening : fExchanges.last().answers) << answer;
        }
        previous = message.time;
    }
}

// Both passes go round all exchanges from aFrom and wrap. With 4 exchanges and aFrom 2, they try
// 2, 3, 0, 1. Exact bytes are tried on every exchange before any masked key, so a distant exact
// match wins over a nearer masked one.
int TReplayConversation::match(const QByteArray& aRequest, int aFrom) const {
    const int count = int(fExchanges.size());
    if (count == 0) return -1;
    // A cursor one past the last exchange is pulled back to the last index.
    aFrom = std::clamp(aFrom, 0, count - 1);
    for (int i = 0; i < count; ++i)
        if (fExchanges.at((aFrom + i) % count).request == aRequest) return (aFrom + i) % count;
    const QByteArray key = masked(aRequest);
    for (int i = 0; i < count; ++i)
        if (fMasked.at((aFrom + i) % count) == key) return (aFrom + i) % count;
    return -1;
}

QList<TReplayStep> TReplayConversation::steps(double aSpeed) const {
    // A zero or negative speed plays at the recorded pace.
    const double speed = aSpeed > 0 ? aSpeed : 1.0;
    QList<TReplayStep> all;
    QDateTime previous;
    for (const TMessage& message : fMessages) {
        if (message.device) {
            // Only device messages become steps, but previous moves over every message. At speed
            // 2, a recorded pause of 1000 ms gives a delay of 500 ms. The first message has no
            // delay.
            const int recorded = previous.isValid() ? msBetween(previous, message.time) : 0;
            all << TReplayStep{int(std::lround(recorded / speed)), message.bytes,
                               message.endsRun && &message != &fMessages.last()};
        }
        // After an answer the next pause counts from the answer, as it did when recorded.
        previous = message.time;
    }
    return all;
}

// Field 9 is cut before field 6, so the later removal does not move the earlier span. The '|'
// separators stay, so later fields keep their numbers.
QByteArray TReplayConversation::masked(const QByteArray& aMessage) {
    QByteArray out = aMessage;
    for (qsizetype segment = findSegment(out, "MSH"); segment >= 0;
         segment = findSegment(out, "MSH", segment + 1))
        for (const int field : {9, 6}) {
            const auto [first, last] = fieldSpan(out, segment, field);
            if (first >= 0) out.remove(first, last - first);
        }
    // Each run of digits becomes one '#': "ID 12345" and "ID 7" both give "ID #".
    QByteArray digitsAlike;
    digitsAlike.reserve(out.size());
    for (qsizetype i = 0; i < out.size(); ++i) {
        const bool digit = out.at(i) >= '0' && out.at(i) <= '9';
        if (!digit)
            digitsAlike.append(out.at(i));
        else if (i == 0 || !(out.at(i - 1) >= '0' && out.at(i - 1) <= '9'))
            digitsAlike.append('#');
    }
    return digitsAlike;
}

// Only the first MSH segment is read.
QByteArray TReplayConversation::controlId(const QByteArray& aMessage) {
    const qsizetype segment = findSegment(aMessage, "MSH");
    if (segment < 0) return {};
    const auto [first, last] = fieldSpan(aMessage, segment, 9);
    return first < 0 ? QByteArray() : aMessage.mid(first, last - first);
}

// Puts the live request's control id in place of the recorded one. Without an MSA segment, its
// field 2 or a control id, the recorded answer goes out unchanged.
QByteArray TReplayConversation::acknowledging(const QByteArray& aAnswer, const QByteArray& aControlId) {
    const qsizetype segment = findSegment(aAnswer, "MSA");
    if (segment < 0 || aControlId.isEmpty()) return aAnswer;
    const auto [first, last] = fieldSpan(aAnswer, segment, 2);
    if (first < 0) return aAnswer;
    QByteArray out = aAnswer;
    out.replace(first, last - first, aControlId);
    return out;
}
