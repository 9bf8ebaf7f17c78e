#pragma once

#include <QByteArray>

// The process's limit of open files, which bounds how many connections it can hold.
class TDescriptorLimit {
public:
    // Descriptors kept free of connections for everything else: windows, log
    // files and the client ports.
    static constexpr int kReserved = 64;

    // Raises the soft limit to the hard one (start-up).
    static void raiseToHard();
    static int soft();
    // Descriptors the process holds open now.
    static int inUse();
    // How many descriptors the listeners' connections may hold in all: the limit
    // less kReserved and whatever is held back with reserve().
    static int connectionRoom();
    // Holds count descriptors back from the listeners' connections, for a listener
    // itself or the control API's slots; release() gives them back.
    static void reserve(int count);
    static void release(int count);
    static int reserved();

    // Out of descriptors, a listener still takes its waiting client off the queue
    // (so it is not woken for it again and again): one descriptor is kept aside,
    // given up to accept the client, who gets farewell before the close, then taken
    // again. False when even that made no room.
    static bool refuseOne(int listener, const QByteArray& farewell = {});
    // Puts the descriptor aside now if it is not yet; a listener calls it as it starts.
    static void keepSpare();
};
