#pragma once

#include <QList>
#include <QObject>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "lab/traffic_event.h"

class TMessageNotification;

// Every traffic notification of the run, numbered, the most recent ones kept for
// expectations and the control API, each also handed to an optional sink.
class TTrafficJournal : public QObject {
    Q_OBJECT
public:
    // Called on the posting thread, in sequence order; may hold the poster back
    // while a file catches up, never for long.
    using Sink = std::function<void(const TTrafficEvent&)>;
    // The journal keeps at most this many of the latest events, and by default this
    // many bytes of them, their wire bytes and their text together.
    static constexpr qsizetype kKept = 100000;
    static constexpr qsizetype kKeptBytes = 64 * 1024 * 1024;
    // The byte bound of every journal; the program sets it from its settings.
    static void setMaxBytes(qint64 aBytes);

    explicit TTrafficJournal(QObject* parent = nullptr);
    ~TTrafficJournal() override;

    // Listens on the default event bus.
    void subscribe();
    // Before subscribe(): where each event goes as it comes.
    void setSink(Sink sink) { fSink = std::move(sink); }

    // Any thread: numbers the notification and keeps it.
    void add(const TMessageNotification& notification);
    // The kept events after the given sequence number, at most limit of them.
    QList<TTrafficEvent> since(qint64 sequence, qsizetype limit = kKept) const;

signals:
    // Emitted on the posting thread after an event is kept.
    void added();

private:
    static std::atomic<qint64> sMaxBytes;
    mutable std::mutex fLock;
    std::deque<TTrafficEvent> fEvents;
    qint64 fLast = 0;
    qsizetype fKeptBytes = 0;
    Sink fSink;
    bool fSubscribed = false;
};
