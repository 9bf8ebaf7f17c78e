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

QString TDialogs::chooseFile(const QString& caption, const QString& folder, const QString& filter) {
    if (!fFileAnswers.isEmpty()) return fFileAnswers.takeFirst();
    return openFileName(caption, folder, filter);
}

void TDialogs::answerNextFile(const QString& path) {
    fFileAnswers << path;
}

void TConsoleDialogs::showMessage(const QString& text) {
    printLine("message: ", render(text));
}

void TConsoleDialogs::showError(const QString& text) {
    printLine("error: ", render(text));
}

QString TConsoleDialogs::openFileName(const QString&, const QString&, const QString&) {
    return {};
}

bool TConsoleDialogs::openAddress(const QString&) {
    return false;
}

bool TConsoleDialogs::runScript(const QString&) {
    return false;
}
