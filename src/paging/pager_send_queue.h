#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>

// Every pager request is a header block, a one-second pause, then the body. The operations
// run one after the other on the UI thread, the pause on a timer, so the window stays
// responsive while a second operation waits for the first.
class TPagerSendQueue : public QObject {
    Q_OBJECT
public:
    static constexpr int kPause = 1000;
    static constexpr std::size_t kMaxWaiting = 100;

    using Send = std::function<void(const QString&)>;

    explicit TPagerSendQueue(Send send, QObject* parent = nullptr);

    // Sends the header now or once the operations before it are done, then after the pause
    // runs afterPause, which sends the body. An operation with a key is dropped while another
    // with the same key still waits its turn, as missed timer ticks fall together. Throws
    // TError when kMaxWaiting operations wait already.
    void enqueue(const QString& header, std::function<void()> afterPause, const QString& key = {});

    // The header reached the wire only now, its connection having come up: the pause counts from here.
    void headerOnWire();
    // Ends the running pause at once.
    void endPause();
    // The connection failed while a body waited: that request is over, so its body is not
    // sent (on a new connection it would only fail again, or arrive without its header).
    void connectionFailed();

    // An operation with this key waits its turn (not yet started).
    bool holds(const QString& key) const;
    bool pausing() const { return fPausing; }
    std::size_t waiting() const { return fWaiting.size(); }
    QTimer* pauseTimer() const { return fPause; }

private:
    struct TOperation {
        QString header;
        std::function<void()> afterPause;
        QString key;
    };

    void startNext();
    // Runs a step; an error is reported under the panel's name. False after an error.
    bool run(const std::function<void()>& aStep);

    Send fSend;
    QTimer* fPause;
    std::deque<TOperation> fWaiting;
    std::function<void()> fAfterPause;
    bool fRunning = false;
    bool fPausing = false;
};
