#include "platform/dialogs.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex gLock;

std::unique_ptr<TDialogs>& installed() {
    static std::unique_ptr<TDialogs> dialogs = std::make_unique<TConsoleDialogs>();
    return dialogs;
}

void printLine(const QString& prefix, const QString& text) {
    std::fprintf(stderr, "%s%s\n", qPrintable(prefix), qPrintable(text));
    std::fflush(stderr);
}

}  // namespace

TDialogs& TDialogs::current() {
    std::lock_guard lock(gLock);
    return *installed();
}

void TDialogs::install(std::unique_ptr<TDialogs> dialogs) {
    std::lock_guard lock(gLock);
    installed() = dialogs ? std::move(dialogs) : std::make_unique<TConsoleDialogs>();
}

void TConsoleDialogs::showMessage(const QString& text) { printLine("message: ", text); }

void TConsoleDialogs::showError(const QString& text) { printLine("error: ", text); }

QString TConsoleDialogs::openFileName(const QString&, const QString&, const QString&) { return {}; }

bool TConsoleDialogs::openAddress(const QString&) { return false; }

bool TConsoleDialogs::runScript(const QString&) { return false; }
