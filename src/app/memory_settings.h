#pragma once

// Every store's bounds, in lines and in bytes, and the bound on work queued for the
// UI thread, from the settings file; each is written there with its default first.
class TMemorySettings {
public:
    static void apply();
};
