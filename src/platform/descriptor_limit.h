#pragma once

// The process's limit of open files, which bounds how many connections it can hold.
class TDescriptorLimit {
public:
    // Descriptors kept free of connections for everything else: windows, log
    // files, the client ports and the listeners.
    static constexpr int kReserved = 64;

    // Raises the soft limit to the hard one (start-up).
    static void raiseToHard();
    static int soft();
    // How many descriptors connections may hold in all.
    static int connectionRoom();
};
