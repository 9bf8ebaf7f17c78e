#pragma once

#include <QList>
#include <QString>
#include <chrono>
#include <mutex>

#include "core/message_notification.h"

using namespace std::chrono_literals;

// Records every traffic notification posted on the default bus while it lives.
class TTrafficRecorder {
public:
    struct Entry {
        QString text;
        bool rx;
        // The bytes on the wire and the peer, as a capture keeps them.
        TTrafficOrigin origin;
    };

    TTrafficRecorder();
    ~TTrafficRecorder();
    TTrafficRecorder(const TTrafficRecorder&) = delete;
    TTrafficRecorder& operator=(const TTrafficRecorder&) = delete;

    QList<Entry> entries() const;
    // The texts with their time stamp ("hh.nn.ss ") cut off.
    QStringList texts() const;
    bool waitForCount(qsizetype count, std::chrono::milliseconds deadline = 5s) const;

private:
    mutable std::mutex fLock;
    QList<Entry> fEntries;
};
