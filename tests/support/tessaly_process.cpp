/*
 * Runs the program under test as a child process without display variables and collects its output
 * as it goes. The environment and file limit must be set before start, because QProcess applies
 * them at launch. out and err accumulate, so each call returns everything read so far.
 */
#include "tessaly_process.h"

#include <QProcessEnvironment>

#include <sys/resource.h>

TTessalyProcess::TTessalyProcess() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removing these keeps the child off any display, and it does not inherit the offscreen
    // platform the test main sets.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) environment.remove(name);
    fProcess.setProcessEnvironment(environment);
}

void TTessalyProcess::setOpenFilesLimit(int count) {
    // The modifier runs in the child after fork and before exec, so only the child's limit
    // changes.
    fProcess.setChildProcessModifier([count] {
        const rlimit limit = {rlim_t(count), rlim_t(count)};
        ::setrlimit(RLIMIT_NOFILE, &limit);
    });
}

void TTessalyProcess::setEnvironment(const QString& name, const QString& value) {
    QProcessEnvironment environment = fProcess.processEnvironment();
    environment.insert(name, value);
    fProcess.setProcessEnvironment(environment);
}

bool TTessalyProcess::start(const QStringList& arguments) {
    fProcess.start(QStringLiteral(TESSALY_EXECUTABLE), arguments);
    return fProcess.waitForStarted();
}

bool TTessalyProcess::finish(std::chrono::milliseconds deadline) {
    return fProcess.waitForFinished(static_cast<int>(deadline.count()));
}

QString TTessalyProcess::out() {
    fOut += QString::fromLocal8Bit(fProcess.readAllStandardOutput());
    return fOut;
}

QString TTessalyProcess::err() {
    fErr += QString::fromLocal8Bit(fProcess.readAllStandardError());
    return fErr;
}

TTessalyProcess::TResult TTessalyProcess::run(const QStringList& arguments) {
    TTessalyProcess process;
    process.start(arguments);
    // A run that does not end reports exit code -1 and a note on stderr; the QProcess destructor
    // then kills the child that is still running.
    if (!process.finish()) return {-1, process.out(), process.err() + "\n(did not end in time)"};
    return {process.exitCode(), process.out(), process.err()};
}
