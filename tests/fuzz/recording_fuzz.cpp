/*
 * Reads the input as a recording of JSON lines, then checks that each event's Base64 decodes to
 * whole bytes, that every framing's splitter accounts for all the bytes, and that the replay
 * conversation built for each connection and side finds its own requests and never gives a
 * negative gap or delay. A read error ends the run, once it is checked to name its line.
 */
#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>

#include "fuzz_input.h"
#include "platform/errors.h"
#include "replay/recording.h"
#include "replay/replay_conversation.h"
#include "replay/replay_framing.h"

namespace {

// Every framing cuts the bytes into messages that, with what still waits, are the bytes;
// MLLP drops what lies between frames, so there each message starts at its VT.
void checkSplitter(TFraming aFraming, const QList<TRecordingEvent>& aEvents) {
    const bool mllp = aFraming == TFraming::Mllp;
    // Pending bytes are capped at 4096, the bound checked after each event.
    TFrameSplitter splitter(aFraming, 4096);
    QByteArray in, out;
    // Only MLLP may drop bytes; this running total lets the final size check balance.
    qsizetype dropped = 0;
    for (const TRecordingEvent& event : aEvents) {
        in += event.bytes;
        for (const QByteArray& message : splitter.add(event.bytes)) {
            fuzzCheck(!message.isEmpty());
            fuzzCheck(!mllp || message.startsWith('\x0b'));
            out += message;
        }
        // Dropped bytes never hold a VT, so no frame start is ever discarded.
        fuzzCheck(splitter.dropped().isEmpty() || (mllp && !splitter.dropped().contains('\x0b')));
        dropped += splitter.dropped().size();
        fuzzCheck(splitter.pending().size() <= 4096);
        fuzzCheck(!mllp || splitter.pending().isEmpty() || splitter.pending().startsWith('\x0b'));
    }
    // MLLP can be checked only by size because the bytes between frames vanish; every other
    // framing must rebuild the input exactly.
    if (mllp)
        fuzzCheck(out.size() + dropped + splitter.pending().size() == in.size());
    else
        fuzzCheck(out + splitter.pending() == in);
}

// Every Base64 character but the padding lands in a byte: fewer than six bits are left over.
void checkWholeBytes(const QByteArray& aInput, const TRecording& aRecording) {
    qsizetype index = 0;
    // Blank lines are skipped, so each other line must have its event, in the same order.
    for (const QByteArray& line : aInput.split('\n')) {
        if (line.trimmed().isEmpty()) continue;
        fuzzCheck(index < aRecording.events.size());
        QByteArray base64 =
            QJsonDocument::fromJson(line.trimmed()).object().value("bytes").toString().toLatin1();
        while (base64.endsWith('=')) base64.chop(1);
        // For example, "AAA" left after padding is 18 bits; a 2-byte event uses 16, leaving 2
        // spare.
        const qsizetype spare = base64.size() * 6 - aRecording.events.at(index++).bytes.size() * 8;
        fuzzCheck(spare >= 0 && spare < 6);
    }
    // No event may be left without a line of its own.
    fuzzCheck(index == aRecording.events.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TFuzzInput input(data, size);
    QByteArray bytes = input.bytes();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TRecording recording;
    try {
        recording = TRecording::read(buffer, 64 * 1024);
    } catch (const TError& error) {
        // A bad recording names its line.
        fuzzCheck(error.text().startsWith(QLatin1String("line ")));
        return 0;
    }
    checkWholeBytes(bytes, recording);
    // The detected framing first, then each framing in turn, all over the same events.
    for (const TFraming framing : {TReplayFraming::detect(recording.events), TFraming::Mllp,
                                   TFraming::LinesCrLf, TFraming::LinesCr, TFraming::Http})
        checkSplitter(framing, recording.events);
    for (const int connection : recording.connections()) {
        const QList<TRecordingEvent> events = recording.conversation(connection);
        for (const TRecordingSide device : {TRecordingSide::Server, TRecordingSide::Client}) {
            // Each connection is replayed once as server and once as client, with the framing
            // detected from that connection's own events.
            const TReplayConversation conversation(events, device, TReplayFraming::detect(events));
            // Every recorded request finds an exchange with the same bytes.
            for (const TReplayExchange& exchange : conversation.exchanges()) {
                // Match may return an earlier exchange whose request has the same bytes, so only
                // the bytes are compared, not the index.
                const int index = conversation.match(exchange.request);
                fuzzCheck(index >= 0 && conversation.exchanges().at(index).request == exchange.request);
                const QByteArray controlId = TReplayConversation::controlId(exchange.request);
                for (const TReplayAnswer& answer : exchange.answers) {
                    fuzzCheck(answer.gapMs >= 0);
                    // The answer is not checked; only a crash counts.
                    TReplayConversation::acknowledging(answer.bytes, controlId);
                }
            }
            for (const TReplayStep& step : conversation.steps(2.0)) fuzzCheck(step.delayMs >= 0);
        }
    }
    return 0;
}
