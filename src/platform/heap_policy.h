#pragma once

// How the process's heap hands memory back to the system.
class THeapPolicy {
public:
    // A pass of megabytes makes buffers of megabytes on its connection's thread. From this size on
    // they are mapped on their own, so freeing one gives it back to the system at once instead of
    // leaving it in that thread's heap; the C library would otherwise raise the size with every
    // large block freed, and a flood on ten connections would keep its peak for good.
    static constexpr long kOwnMappingFrom = 256 * 1024;

    // Start-up, before any thread.
    static void returnLargeBlocks();
};
