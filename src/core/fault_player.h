#pragma once

#include <QByteArray>
#include <QObject>
#include <deque>
#include <functional>
#include <vector>

#include "core/fault_injector.h"

// Plays fault steps on the UI thread: writes, resets and closes at once, and a
// pause on a timer, so the window stays live while a fault holds a message back.
// Steps queued while one pauses wait behind it.
class TFaultPlayer : public QObject {
public:
    struct TActions {
        std::function<void(const QByteArray&)> write;
        std::function<void()> reset;
        std::function<void()> close;
    };

    explicit TFaultPlayer(TActions aActions, QObject* parent = nullptr);

    // Throws what a write throws when it fails at once; the steps of that play are dropped.
    void play(const std::vector<TFaultStep>& aSteps);
    // Whether steps are still waiting.
    bool busy() const { return !fSteps.empty(); }
    // Called whenever the queue runs empty.
    void setOnIdle(std::function<void()> aOnIdle) { fOnIdle = std::move(aOnIdle); }

private:
    void resume();
    void playStep(const TFaultStep& aStep);

    TActions fActions;
    std::deque<TFaultStep> fSteps;
    bool fPaused = false;
    std::function<void()> fOnIdle;
};
