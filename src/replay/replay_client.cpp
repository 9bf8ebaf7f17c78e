#include "replay/replay_client.h"

#include <QTimer>

#include "core/client_channel.h"
#include "platform/error_reporter.h"
#include "platform/socket_port.h"
#include "platform/win1252.h"

TReplayClient::TReplayClient(TClientChannel* aChannel, QList<TReplayStep> aSteps, bool aAwaitsGreeting,
                             bool aLoop, QObject* parent)
    : QObject(parent),
      fChannel(aChannel),
      fSteps(std::move(aSteps)),
      fAwaitsGreeting(aAwaitsGreeting),
      fLoop(aLoop),
      fTimer(new QTimer(this)) {
    fTimer->setSingleShot(true);
    // A send that fails (no such address) is reported; the replay goes on with the next message.
    connect(fTimer, &QTimer::timeout, this, [this] { TErrorReporter::run([this] { tick(); }); });
}

void TReplayClient::start() {
    fPosition = 0;
    fWaiting = false;
    fFinished = fSteps.isEmpty();
    if (fFinished) return;
    if (!fAwaitsGreeting) {
        fTimer->start(fSteps.first().delayMs);
        return;
    }
    // The channel connects on its first send: the peer can greet only once it is up.
    fWaiting = true;
    fTimer->start(kAnswerTimeoutMs);
    TErrorReporter::run([this] {
        if (!fChannel->port().isOpen()) fChannel->ConnectPort();
    });
}

void TReplayClient::stop() {
    fTimer->stop();
    fWaiting = false;
    fFinished = true;
}

void TReplayClient::tick() {
    if (fFinished) return;
    if (fWaiting) {
        // The answer did not come in time: go on as if it had.
        fWaiting = false;
        emit noAnswer();
        scheduleNext();
        return;
    }
    const TReplayStep step = fSteps.at(fPosition++);
    // The next one is scheduled first, so a send that fails leaves the replay going.
    if (step.awaitsAnswer) {
        fWaiting = true;
        fTimer->start(kAnswerTimeoutMs);
    } else {
        scheduleNext();
    }
    // Windows-1252 maps every byte to a character and back, so the bytes go out as recorded.
    fChannel->SendMessage(TWin1252::decode(step.bytes));
}

void TReplayClient::answered() {
    if (!fWaiting) return;
    fWaiting = false;
    scheduleNext();
}

void TReplayClient::scheduleNext() {
    if (fPosition >= fSteps.size()) {
        if (!fLoop) {
            fFinished = true;
            return;
        }
        fPosition = 0;
    }
    fTimer->start(fSteps.at(fPosition).delayMs);
}
