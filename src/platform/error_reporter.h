#pragma once

#include <QString>
#include <functional>

// The one place where errors that escape a handler end up: the application's
// default error report, shown on the UI thread.
class TErrorReporter {
public:
    // Safe from any thread; the report is shown on the UI thread.
    static void report(const QString& text);

    // Runs a UI handler. An error that escapes it is reported and the rest of
    // the handler is skipped; the program goes on. Returns false after an error.
    static bool run(const std::function<void()>& handler);

    // Wraps a handler for connect(): the wrapped call goes through run().
    static std::function<void()> guard(std::function<void()> handler);

    // The text of the exception being handled, for catch (...) blocks.
    static QString currentExceptionText();
};
