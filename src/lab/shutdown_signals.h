#pragma once

#include <chrono>
#include <functional>

class QWidget;

// SIGINT and SIGTERM close the window, so the program ends as if Close were
// pressed: listeners and connections closed, threads joined, every record
// written. The signals are taken on a thread of their own; when the UI thread has
// not ended the program within kGraceMs, that thread finishes the records itself
// through the finisher and ends the program with the status it returns, so the
// program never outlives a signal by a second.
class TShutdownSignals {
public:
    static constexpr int kGraceMs = 600;
    static constexpr int kFinishMs = 300;
    // Writes what is pending by the deadline and returns the exit status.
    using Finisher = std::function<int(std::chrono::steady_clock::time_point deadline)>;

    static void closeOnSignal(QWidget& window);
    // Set while the records it writes exist; an empty one ends the program with 0.
    // Clearing it waits for a finish already running on the signal thread.
    static void setFinisher(Finisher finisher);
};
