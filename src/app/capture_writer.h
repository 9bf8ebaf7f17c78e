#pragma once

#include <QString>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include "app/traffic_event.h"

// Writes traffic events to a file as JSON lines on a thread of its own. Adding an
// event only queues it, so a connection thread never waits for the disk, and no
// event is dropped: the queue holds what the disk has not taken yet.
class TCaptureWriter {
public:
    // Creates or empties the file; isOpen() tells whether that worked.
    explicit TCaptureWriter(const QString& path);
    ~TCaptureWriter();
    TCaptureWriter(const TCaptureWriter&) = delete;
    TCaptureWriter& operator=(const TCaptureWriter&) = delete;

    bool isOpen() const { return fFile != nullptr; }
    QString error() const { return fError; }

    // Any thread.
    void add(const TTrafficEvent& event);
    // Writes everything queued, then stops the thread; later events are ignored.
    void close();

private:
    void run();

    std::FILE* fFile = nullptr;
    QString fError;
    std::mutex fLock;
    std::condition_variable fWake;
    std::deque<TTrafficEvent> fQueue;
    bool fClosing = false;
    std::thread fThread;
};
