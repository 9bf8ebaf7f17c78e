/*
 * Shows the text of errors that escape handlers in an error dialog. run() catches anything a
 * handler throws, turns it into text through currentExceptionText() and passes that to report().
 * guard() wraps a handler so that each later call goes through run().
 */
#include "platform/error_reporter.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <exception>

#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/post.h"

void TErrorReporter::report(const QString& text) {
    QCoreApplication* app = QCoreApplication::instance();
    // With no application object there is no thread to post to, so the dialog is shown on the
    // calling thread.
    if (!app || QThread::currentThread() == app->thread()) {
        TDialogs::current().showError(text);
        return;
    }
    TPost::to(app, [text] { TDialogs::current().showError(text); });
}

bool TErrorReporter::run(const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (...) {
        report(currentExceptionText());
        return false;
    }
}

std::function<void()> TErrorReporter::guard(std::function<void()> handler) {
    return [handler = std::move(handler)] { run(handler); };
}

QString TErrorReporter::currentExceptionText() {
    try {
        // Rethrows the exception being handled, so this works only inside a catch block. TError is
        // caught before std::exception because it derives from it.
        throw;
    } catch (const TError& error) {
        return error.text();
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}
