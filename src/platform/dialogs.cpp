/*
 * Holds one process-wide TDialogs, a console one until another is installed, and sends each file
 * choice either to a queued answer or to the implementation's dialog, its callback wrapped in
 * TErrorReporter::run. The console variant prints to stderr and hands addresses and scripts to
 * TShell, which starts detached processes in the way of each platform.
 */
#include "platform/dialogs.h"

#include <QProcess>
#include <cstdio>
#include <mutex>

#include "platform/error_reporter.h"

namespace {

// The lock covers only the installed pointer: a reference from current stays valid just until the
// next install replaces the object.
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
    // Installing null puts the console fallback back.
    installed() = dialogs ? std::move(dialogs) : std::make_unique<TConsoleDialogs>();
}

void TDialogs::chooseFile(TFileDialogKind aKind, const QString& caption, const QString& folder,
                          const QString& filter, TFileChosen aChosen) {
    // The answer may come from the dialog's own signal, where nothing may escape.
    TFileChosen guarded = [chosen = std::move(aChosen)](const QString& path) {
        TErrorReporter::run([&] { chosen(path); });
    };
    // Queued answers are used oldest first, one per call, and the callback then runs before
    // chooseFile returns.
    if (!fFileAnswers.isEmpty())
        guarded(fFileAnswers.takeFirst());
    else
        openFileDialog(aKind, caption, folder, filter, std::move(guarded));
}

void TDialogs::answerFile(const QString& aPath) {
    // A path goes to a dialog the implementation reports as open; otherwise it waits in the queue.
    if (!answerOpenFileDialog(aPath)) fFileAnswers << aPath;
}

void TConsoleDialogs::showMessage(const QString& text) {
    printLine("message: ", render(text));
}

void TConsoleDialogs::showError(const QString& text) {
    printLine("error: ", render(text));
}

void TConsoleDialogs::openFileDialog(TFileDialogKind, const QString& caption, const QString&, const QString&,
                                     TFileChosen aChosen) {
    printLine("message: ", render(caption + ": no file given; the file action answers this dialog"));
    // The empty path is the cancelled answer, given at once.
    aChosen({});
}

bool TConsoleDialogs::openAddress(const QString& address) {
    return TShell::openAddress(address);
}

bool TConsoleDialogs::runScript(const QString& path) {
    return TShell::runScript(path);
}

bool TShell::openAddress(const QString& address) {
#if defined(Q_OS_WIN)
    return QProcess::startDetached(QStringLiteral("rundll32"),
                                   {QStringLiteral("url.dll,FileProtocolHandler"), address});
#elif defined(Q_OS_MACOS)
    return QProcess::startDetached(QStringLiteral("open"), {address});
#else
    // With BROWSER="firefox %s:lynx" this tries "firefox <address>" and then "lynx <address>"; the
    // first command that starts ends the search, so a page that fails to load still counts as
    // success.
    for (const QString& command :
         qEnvironmentVariable("BROWSER").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        QStringList words = QProcess::splitCommand(command);
        if (words.isEmpty()) continue;
        bool placed = false;
        for (QString& word : words)
            if (word.contains(QLatin1String("%s"))) {
                word.replace(QLatin1String("%s"), address);
                placed = true;
            }
        if (!placed) words << address;
        const QString program = words.takeFirst();
        if (QProcess::startDetached(program, words)) return true;
    }
    // Tried only when no command of BROWSER could be started, or BROWSER is empty.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {address});
#endif
}

bool TShell::runScript(const QString& path) {
#ifdef Q_OS_WIN
    return QProcess::startDetached(path, {});
#else
    // Running through /bin/sh needs no execute bit on the script.
    return QProcess::startDetached(QStringLiteral("/bin/sh"), {path});
#endif
}
