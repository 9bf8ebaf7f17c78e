#include "core/fault_player.h"

#include <QTimer>

#include "core/instrument_frame.h"
#include "platform/error_reporter.h"

namespace {

// A delay longer than the time between sends makes the queue grow; beyond this, sends are dropped.
constexpr std::size_t kMaxWaiting = 10000;

}  // namespace

TFaultPlayer::TFaultPlayer(TActions aActions, QObject* parent)
    : QObject(parent), fActions(std::move(aActions)) {}

void TFaultPlayer::send(const QByteArray& aBytes, const TFaultProfile& aProfile, TFaultInjector& aInjector) {
    if (aProfile == TFaultProfile() && !busy()) {
        fActions.write(aBytes);
        return;
    }
    if (fSteps.size() >= kMaxWaiting) {
        fActions.showFault(QStringLiteral("fault: dropped, %1 steps already waiting").arg(fSteps.size()), {});
        return;
    }
    const TFaultPlan plan = aInjector.plan(aBytes, aProfile);
    for (const auto& [line, bytes] : plan.lines()) fActions.showFault(line, bytes);
    if (plan.inPieces() && fActions.noDelay) fActions.noDelay();
    play(plan.steps);
}

void TFaultPlayer::play(const std::vector<TFaultStep>& aSteps) {
    fSteps.insert(fSteps.end(), aSteps.begin(), aSteps.end());
    resume();
}

void TFaultPlayer::resume() {
    try {
        while (!fPaused && !fSteps.empty()) {
            const TFaultStep step = fSteps.front();
            fSteps.pop_front();
            playStep(step);
        }
    } catch (...) {
        // What the failed write belonged to is not sent; later messages are not held up by it.
        fSteps.clear();
        if (fOnIdle) fOnIdle();
        throw;
    }
    if (!fPaused && fOnIdle) fOnIdle();
}

void TFaultPlayer::playStep(const TFaultStep& aStep) {
    switch (aStep.kind) {
        case TFaultStep::TKind::Write:
            fActions.write(aStep.bytes);
            break;
        case TFaultStep::TKind::Pause:
            fPaused = true;
            QTimer::singleShot(aStep.ms, this, [this] {
                fPaused = false;
                // Out of any handler now: a failure is reported here.
                try {
                    resume();
                } catch (...) {
                    TInstrumentFrame::reportFor(this, TErrorReporter::currentExceptionText());
                }
            });
            break;
        case TFaultStep::TKind::Reset:
            fActions.reset();
            break;
        case TFaultStep::TKind::Close:
            fActions.close();
            break;
    }
}
