#pragma once

#include <QList>
#include <QObject>

#include "replay/replay_conversation.h"

class QTimer;
class TClientChannel;

// Plays one recorded conversation as the connecting side, on the UI thread: each
// message after its pause, and where the recording had an answer (or the peer's
// greeting before the first), the next only once it came or the wait for it ran out.
class TReplayClient : public QObject {
    Q_OBJECT
public:
    static constexpr int kAnswerTimeoutMs = 5000;

    // Sends through aChannel, which it does not own. With aAwaitsGreeting it connects at
    // the start and waits for the peer before the first message.
    TReplayClient(TClientChannel* aChannel, QList<TReplayStep> aSteps, bool aAwaitsGreeting, bool aLoop,
                  QObject* parent);

    // Schedules the first message, or the wait for the greeting.
    void start();
    void stop();
    // The timer's handler: sends the message that is due, or gives up waiting for an answer.
    void tick();
    // Called with what the peer sent.
    void answered();

    QTimer* timer() const { return fTimer; }
    const QList<TReplayStep>& steps() const { return fSteps; }
    // The step sent next.
    int position() const { return fPosition; }
    bool waitingForAnswer() const { return fWaiting; }
    bool finished() const { return fFinished; }

signals:
    void noAnswer();

private:
    void scheduleNext();

    TClientChannel* fChannel;
    QList<TReplayStep> fSteps;
    bool fAwaitsGreeting;
    bool fLoop;
    QTimer* fTimer;
    int fPosition = 0;
    bool fWaiting = false;
    bool fFinished = false;
};
