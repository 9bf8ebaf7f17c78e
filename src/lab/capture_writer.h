#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "lab/traffic_event.h"

// Writes traffic events to a file, one line each, on a thread of its own: the
// capture's JSON lines, or the pane's lines for --traffic. Adding an event only
// queues it, so a connection thread never waits for the disk while the queue is
// under its byte bound; past it, the adding thread waits for the disk rather than
// the queue growing or an event being dropped.
class TCaptureWriter {
public:
    using Format = std::function<QByteArray(const TTrafficEvent&)>;
    static constexpr qint64 kDefaultMaxQueuedBytes = 64 * 1024 * 1024;

    // Creates or empties the file for JSON lines; isOpen() tells whether that worked.
    explicit TCaptureWriter(const QString& path);
    // Writes to a stream it does not own (stdout), each event as format makes it.
    TCaptureWriter(std::FILE* stream, Format format);
    ~TCaptureWriter();
    TCaptureWriter(const TCaptureWriter&) = delete;
    TCaptureWriter& operator=(const TCaptureWriter&) = delete;

    bool isOpen() const { return fFile != nullptr; }
    QString error() const { return fError; }
    void setMaxQueuedBytes(qint64 bytes) { fMaxQueued = std::max<qint64>(1, bytes); }
    // The bound writers made from now on take; the program sets it from its settings.
    static void setDefaultMaxQueuedBytes(qint64 bytes);

    // Any thread.
    void add(const TTrafficEvent& event);
    // Writes everything queued, then stops the thread; later events are ignored.
    void close();
    // The same, giving up at deadline when the file does not take the rest in
    // time; true when everything was written. For an exit that cannot wait.
    bool closeBy(std::chrono::steady_clock::time_point deadline);

    // The pane's line of an event, as --traffic prints it.
    static QByteArray paneLine(const TTrafficEvent& event);

private:
    void run();

    std::FILE* fFile = nullptr;
    bool fOwnsFile = false;
    Format fFormat;
    QString fError;
    std::mutex fLock;
    std::condition_variable fWake;
    std::condition_variable fRoom;
    std::condition_variable fDrained;
    std::deque<TTrafficEvent> fQueue;
    qint64 fQueuedBytes = 0;
    qint64 fMaxQueued;
    static std::atomic<qint64> sDefaultMaxQueued;
    bool fClosing = false;
    bool fWriting = false;
    std::thread fThread;
};
