#include "paging/pager_send_queue.h"

#include <algorithm>
#include <utility>

#include "core/instrument_frame.h"
#include "platform/error_reporter.h"
#include "platform/errors.h"

TPagerSendQueue::TPagerSendQueue(Send send, QObject* parent)
    : QObject(parent), fSend(std::move(send)), fPause(new QTimer(this)) {
    fPause->setObjectName(QStringLiteral("TimerPause"));
    fPause->setSingleShot(true);
    fPause->setInterval(kPause);
    // A coarse timer may end up to 5 % early; the gateway must see the full second.
    fPause->setTimerType(Qt::PreciseTimer);
    connect(fPause, &QTimer::timeout, this, &TPagerSendQueue::endPause);
}

bool TPagerSendQueue::holds(const QString& key) const {
    return std::any_of(fWaiting.begin(), fWaiting.end(),
                       [&key](const TOperation& operation) { return operation.key == key; });
}

void TPagerSendQueue::enqueue(const QString& header, std::function<void()> afterPause, const QString& key) {
    if (!key.isEmpty() && holds(key)) return;
    if (fWaiting.size() >= kMaxWaiting)
        throw TError(QStringLiteral("%1 pager requests are already waiting to be sent; this one is dropped")
                         .arg(fWaiting.size()));
    fWaiting.push_back({header, std::move(afterPause), key});
    if (!fRunning) startNext();
}

void TPagerSendQueue::headerOnWire() {
    if (fPause->isActive()) fPause->start();
}

void TPagerSendQueue::endPause() {
    if (!fPausing) return;
    fPausing = false;
    fPause->stop();
    const std::function<void()> afterPause = std::exchange(fAfterPause, {});
    if (afterPause) run(afterPause);
    startNext();
}

void TPagerSendQueue::connectionFailed() {
    if (fPausing) fAfterPause = {};
}

bool TPagerSendQueue::run(const std::function<void()>& aStep) {
    try {
        aStep();
        return true;
    } catch (...) {
        // Under the gateway's name: a send fails in the socket port, which cannot tell whose it is.
        TInstrumentFrame::reportFor(this, TErrorReporter::currentExceptionText());
        return false;
    }
}

void TPagerSendQueue::startNext() {
    fRunning = true;
    while (!fWaiting.empty()) {
        TOperation operation = std::move(fWaiting.front());
        fWaiting.pop_front();
        // A header that cannot be sent ends its operation, as an error ends a handler.
        if (run([this, &operation] { fSend(operation.header); })) {
            fAfterPause = std::move(operation.afterPause);
            fPausing = true;
            fPause->start();
            return;
        }
    }
    fRunning = false;
}
