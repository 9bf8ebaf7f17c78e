#pragma once

#include <QtGlobal>
#include <functional>

// The one count of work queued for the UI thread, by events and by bytes. Connection
// threads wait on it before they read, so a UI that falls behind slows the sockets
// (TCP flow control then slows the peers) instead of piling up memory.
class TUiBacklog {
public:
    static constexpr qint64 kDefaultMaxEvents = 20000;
    static constexpr qint64 kDefaultMaxBytes = 32 * 1024 * 1024;

    static void setBounds(qint64 aMaxEvents, qint64 aMaxBytes);
    static void add(qint64 aEvents, qint64 aBytes);
    static void done(qint64 aEvents, qint64 aBytes);
    static qint64 events();
    static qint64 bytes();
    static bool full();
    // Blocks while the backlog is over a bound; returns as soon as it drains or
    // aStopped turns true. Never waits on the UI thread itself, which is what drains.
    static void waitForRoom(const std::function<bool()>& aStopped);
};

// One queued piece of work on the gauge, released when the work is destroyed,
// whether it ran or its receiver was gone first.
class TBacklogTicket {
public:
    TBacklogTicket(qint64 aEvents, qint64 aBytes) : fEvents(aEvents), fBytes(aBytes) {
        TUiBacklog::add(fEvents, fBytes);
    }
    ~TBacklogTicket() { TUiBacklog::done(fEvents, fBytes); }
    TBacklogTicket(const TBacklogTicket&) = delete;
    TBacklogTicket& operator=(const TBacklogTicket&) = delete;

private:
    qint64 fEvents;
    qint64 fBytes;
};
