#pragma once

class QWidget;

// SIGINT and SIGTERM close the window, so the program ends as if Close were
// pressed: listeners and connections closed, threads joined. The signals are
// taken on a thread of their own, and a program whose UI thread has not ended it
// within kGraceMs is ended there, so it never outlives a signal by a second.
class TShutdownSignals {
public:
    static constexpr int kGraceMs = 800;

    static void closeOnSignal(QWidget& window);
};
