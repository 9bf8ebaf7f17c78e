#pragma once

class QWidget;

// SIGINT and SIGTERM close the window, so the program ends as if Close were
// pressed: listeners and connections closed, threads joined.
class TShutdownSignals {
public:
    static void closeOnSignal(QWidget& window);
};
