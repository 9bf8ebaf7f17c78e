#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>

struct TBacklogShare;

// The count of work queued for the UI thread, by events and by bytes, kept per
// sending thread or fiber (each connection has its own). A connection waits on its
// own share before it reads: one that floods is held back once its share is full,
// or once the whole backlog is full and it holds more than its part, while the
// others go on. Unread bytes stay in the socket, so TCP slows that peer alone
// instead of memory piling up.
class TUiBacklog {
public:
    static constexpr qint64 kDefaultMaxEvents = 20000;
    static constexpr qint64 kDefaultMaxBytes = 32 * 1024 * 1024;
    // One thread's share holds at most this part of the bounds.
    static constexpr qint64 kShareDivisor = 4;

    static void setBounds(qint64 aMaxEvents, qint64 aMaxBytes);
    static qint64 events();
    static qint64 bytes();
    static bool full();
    // Blocks while the calling thread's share must wait; returns as soon as it may
    // go on or aStopped turns true. The UI thread, which drains, never waits.
    static void waitForRoom(const std::function<bool()>& aStopped);

private:
    friend class TBacklogTicket;
    static std::shared_ptr<TBacklogShare> currentShare();
    static void add(TBacklogShare& aShare, qint64 aEvents, qint64 aBytes);
    static void done(TBacklogShare& aShare, qint64 aEvents, qint64 aBytes);
};

// One queued piece of work on the calling thread's share, released when the
// ticket is destroyed, whether the work ran or its receiver was gone first. Each
// event also counts the fixed cost of a line.
class TBacklogTicket {
public:
    TBacklogTicket(qint64 aEvents, qint64 aBytes);
    ~TBacklogTicket();
    TBacklogTicket(TBacklogTicket&& aOther) noexcept = default;
    TBacklogTicket& operator=(TBacklogTicket&& aOther) noexcept;
    TBacklogTicket(const TBacklogTicket&) = delete;
    TBacklogTicket& operator=(const TBacklogTicket&) = delete;

private:
    void release();

    std::shared_ptr<TBacklogShare> fShare;
    qint64 fEvents;
    qint64 fBytes;
};
