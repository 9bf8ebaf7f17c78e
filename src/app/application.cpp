/*
 * Reports any exception that escapes event delivery and returns false, so that event counts as
 * unhandled.
 */
#include "app/application.h"

#include "platform/error_reporter.h"

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // The program goes on after the report, and later events are delivered as usual.
        TErrorReporter::report(TErrorReporter::currentExceptionText());
        return false;
    }
}
