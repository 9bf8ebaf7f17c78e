#pragma once

#include <QByteArray>
#include <QList>

#include "replay/recording.h"
#include "replay/replay_framing.h"

// What the device sent at one moment of a recording, and how long after the
// moment before it.
struct TReplayAnswer {
    int gapMs = 0;
    QByteArray bytes;
};

// One message the peer sent and what the device answered, read by read.
struct TReplayExchange {
    QByteArray request;
    QList<TReplayAnswer> answers;
};

// One message the device sends as the connecting side, the pause before it, and
// whether the recording had the peer answer it before the next.
struct TReplayStep {
    int delayMs = 0;
    QByteArray bytes;
    bool awaitsAnswer = false;
};

// One recorded connection seen from the device's side.
class TReplayConversation {
public:
    TReplayConversation(const QList<TRecordingEvent>& aEvents, TRecordingSide aDevice, TFraming aFraming);

    // What the device said before the peer said anything.
    const QList<TReplayAnswer>& opening() const { return fOpening; }
    // Whether the peer spoke before the device, as a greeting on connect.
    bool peerSpeaksFirst() const { return !fMessages.isEmpty() && !fMessages.first().device; }
    const QList<TReplayExchange>& exchanges() const { return fExchanges; }

    // The exchange whose request is aRequest, looked for from aFrom on and then from
    // the start: the same bytes first, then the same once masked; -1 for none.
    int match(const QByteArray& aRequest, int aFrom = 0) const;

    // The device's messages with their pauses at aSpeed times the recorded pace.
    QList<TReplayStep> steps(double aSpeed) const;

    // The variable parts made alike: in HL7, MSH-7 and MSH-10 emptied; then every run of digits as "#".
    static QByteArray masked(const QByteArray& aMessage);
    // MSH-10 of the first MSH segment; empty when there is none.
    static QByteArray controlId(const QByteArray& aMessage);
    // An HL7 acknowledgement with MSA-2 set to aControlId; other answers as they are.
    static QByteArray acknowledging(const QByteArray& aAnswer, const QByteArray& aControlId);

private:
    struct TMessage {
        QDateTime time;
        QByteArray bytes;
        bool device = false;
        // The last message of the side's run: what comes next is the other side's.
        bool endsRun = false;
    };

    QList<TMessage> fMessages;
    QList<TReplayAnswer> fOpening;
    QList<TReplayExchange> fExchanges;
    QList<QByteArray> fMasked;
};
