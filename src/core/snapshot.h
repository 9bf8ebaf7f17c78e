#pragma once

#include <mutex>
#include <utility>

// A value that the UI thread keeps current and connection threads copy whole,
// so one answer is built from one consistent set of panel values and no
// connection thread ever waits for the UI thread.
template <class T>
class TSnapshot {
public:
    TSnapshot() = default;
    explicit TSnapshot(T value) : fValue(std::move(value)) {}
    TSnapshot(const TSnapshot&) = delete;
    TSnapshot& operator=(const TSnapshot&) = delete;

    T get() const {
        std::lock_guard lock(fLock);
        return fValue;
    }

    void set(T value) {
        std::lock_guard lock(fLock);
        fValue = std::move(value);
    }

private:
    mutable std::mutex fLock;
    T fValue{};
};
