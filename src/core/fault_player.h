#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <vector>

#include "core/fault_injector.h"

// Plays fault steps on the UI thread: writes, resets and closes at once, and a
// pause on a timer, so the window stays live while a fault holds a message back.
// Steps queued while one pauses wait behind it, up to a bound.
class TFaultPlayer : public QObject {
public:
    struct TActions {
        std::function<void(const QByteArray&)> write;
        std::function<void()> reset;
        std::function<void()> close;
        // Shows a line about a fault applied, with the bytes it put on the wire if any.
        std::function<void(const QString&, const QByteArray&)> showFault;
        // Makes small writes leave at once; optional.
        std::function<void()> noDelay = {};
    };

    explicit TFaultPlayer(TActions aActions, QObject* parent = nullptr);

    // Sends the bytes under the profile: one write while every fault is off and
    // nothing waits, otherwise the injector's plan for them. Throws what a write
    // throws when it fails at once; the steps of that plan are dropped.
    void send(const QByteArray& aBytes, const TFaultProfile& aProfile, TFaultInjector& aInjector);
    // Whether steps are still waiting.
    bool busy() const { return !fSteps.empty(); }
    // Called whenever the queue runs empty.
    void setOnIdle(std::function<void()> aOnIdle) { fOnIdle = std::move(aOnIdle); }

private:
    void play(const std::vector<TFaultStep>& aSteps);
    void resume();
    void playStep(const TFaultStep& aStep);

    TActions fActions;
    std::deque<TFaultStep> fSteps;
    bool fPaused = false;
    std::function<void()> fOnIdle;
};
