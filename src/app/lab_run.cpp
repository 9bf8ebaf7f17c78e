/*
 * Sets up and ends the test-lab side of a run. The constructor opens the report when a JUnit path
 * is given and counts the load-devices actions. start opens the capture and the --traffic writer,
 * routes journal events to both, writes an empty report and, given a port, starts the control API.
 * watch and record connect to an automation's signals, so each expectation is kept in fWaiting
 * under fRecordLock until its outcome goes into the report and the status. finish or finishBy
 * comes last: the first call fails what still waits, closes the writers, removes the token file
 * and fixes the status that later calls return.
 */
#include "app/lab_run.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <algorithm>
#include <cstdio>

#include "lab/automation.h"
#include "lab/capture_writer.h"
#include "lab/control_server.h"
#include "lab/control_token.h"
#include "lab/counting_dialogs.h"
#include "lab/junit_report.h"

namespace {

// The failure text given to every expectation still waiting at finish, both on stderr and in the
// report.
const QString kEndedEarly = QStringLiteral("the run ended before it was met");

}  // namespace

TLabRun::TLabRun(const TCommandLine& commandLine, TMainForm& form, const TCountingDialogs& dialogs)
    : fCommandLine(commandLine), fForm(form), fDialogs(dialogs) {
    // Without a JUnit path there is no report object, and every later use checks fReport first.
    if (!commandLine.junitPath.isEmpty()) fReport = std::make_unique<TJUnitReport>(commandLine.junitPath);
    // Counted once here: the actions "load-devices a.ini", "tick" and "load-devices b.ini" give 2,
    // and watch counts this down as each load succeeds.
    fInventoriesToLoad =
        int(std::count_if(commandLine.actions.begin(), commandLine.actions.end(), &loadsDevices));
}

bool TLabRun::loadsDevices(const QString& action) {
    // Only the first space-separated word is compared, so "  load-devices x.ini" matches while
    // "load-devicesX" does not.
    return action.trimmed().section(' ', 0, 0) == QLatin1String("load-devices");
}

TLabRun::~TLabRun() {
    // Also done here so a run that never reaches finish does not leave its token file behind.
    removeTokenFile();
}

QString TLabRun::start() {
    if (!fCommandLine.capturePath.isEmpty()) {
        fCapture = std::make_unique<TCaptureWriter>(fCommandLine.capturePath);
        // A capture file that cannot be opened stops start before the journal is subscribed or any
        // control server exists.
        if (!fCapture->isOpen()) return fCapture->error();
    }
    // Written as the events come, not as the pane shows them, so a run that ends at
    // once still has every line that went over the wire.
    if (fCommandLine.traffic)
        fTrafficLines = std::make_unique<TCaptureWriter>(stdout, &TCaptureWriter::paneLine);
    // The sink captures raw pointers; they stay valid because the writers are declared before
    // fTraffic and so outlive it.
    if (fCapture || fTrafficLines)
        fTraffic.setSink([capture = fCapture.get(), lines = fTrafficLines.get()](const TTrafficEvent& event) {
            if (capture) capture->add(event);
            if (lines) lines->add(event);
        });
    // Subscribed even without a writer, because expect reads the journal.
    fTraffic.subscribe();
    if (fReport) {
        // An empty report from the start, so even a run that is killed leaves one.
        std::lock_guard lock(fRecordLock);
        // Written under the lock because finishBy on the signal thread writes the same report.
        if (const QString problem = fReport->write(); !problem.isEmpty()) return problem;
    }
    // Port zero means no control API, and start succeeds with an empty text.
    if (fCommandLine.controlPort == 0) return {};
    return startControl();
}

QString TLabRun::startControl() {
    // Off loopback the command line already demanded a token of the user's.
    QByteArray token = fCommandLine.controlToken.toUtf8();
    // A token file takes the place of the token text; a read error ends start.
    if (!fCommandLine.controlTokenFile.isEmpty()) {
        QString problem;
        token = TControlToken::read(fCommandLine.controlTokenFile, problem);
        if (!problem.isEmpty()) return problem;
    }
    // A token is generated only when none was given and --control-no-token is off; made then also
    // decides that the token goes into a file whose path is printed.
    const bool made = token.isEmpty() && !fCommandLine.controlNoToken;
    if (made) token = TControlToken::generate();
    fControl =
        std::make_unique<TControlServer>(fForm, fTraffic, token, TControlAccess(fCommandLine.controlHosts));
    // Automations the control API creates are recorded the same way watch records the command
    // line's one.
    fControl->setOnAutomation([this](TAutomation& automation) { record(automation); });
    // Not ready while inventories of the command line are still to load.
    fControl->setReady(fInventoriesToLoad == 0);
    const QString where =
        QStringLiteral("%1:%2").arg(fCommandLine.controlAddress).arg(fCommandLine.controlPort);
    if (QString problem =
            fControl->listen(QHostAddress(fCommandLine.controlAddress), fCommandLine.controlPort);
        !problem.isEmpty())
        return problem;
    if (fCommandLine.controlNoToken) {
        std::fprintf(stderr,
                     "warning: the control API on %s has no token: any local user and any web page can drive "
                     "this run\n",
                     where.toLocal8Bit().constData());
    } else if (made) {
        QString problem;
        fTokenFile = TControlToken::write(token, fCommandLine.controlPort, problem);
        // An empty path means the write failed, and start returns its problem rather than run with
        // a token nobody can read.
        if (fTokenFile.isEmpty()) return problem;
        std::fprintf(stderr, "control API on %s; token in %s\n", where.toLocal8Bit().constData(),
                     fTokenFile.toLocal8Bit().constData());
    }
    return {};
}

void TLabRun::removeTokenFile() {
    // fTokenFile is set only when this run generated and wrote the token, so a user's token file
    // is never removed.
    if (!fTokenFile.isEmpty()) QFile::remove(fTokenFile);
}

void TLabRun::watch(TAutomation& automation) {
    automation.setTraffic(&fTraffic);
    record(automation);
    connect(&automation, &TAutomation::ran, this, [this](const QString& action, const QString& error) {
        // Failed loads, other actions and loads after the count reached zero leave it alone; with
        // 2 to load, the second successful load-devices brings it to 0 and marks the control API
        // ready.
        if (!error.isEmpty() || !loadsDevices(action) || fInventoriesToLoad == 0) return;
        if (--fInventoriesToLoad == 0 && fControl) fControl->setReady(true);
    });
    // An unmet expectation ends the event loop with status 1.
    connect(&automation, &TAutomation::expectationFailed, this, [] { QCoreApplication::exit(1); });
}

void TLabRun::record(TAutomation& automation) {
    // The address is the key, so the destroyed handler can still remove the entry after the object
    // is gone.
    const TAutomation* key = &automation;
    connect(&automation, &TAutomation::expectationStarted, this, [this, key](const QString& action) {
        std::lock_guard lock(fRecordLock);
        QElapsedTimer clock;
        clock.start();
        // insert replaces an earlier entry for the same automation, so each automation has at most
        // one waiting expectation.
        fWaiting.insert(key, {action, clock});
    });
    connect(&automation, &TAutomation::expectationDone, this,
            [this, key](const QString& action, double seconds, const QString& failure) {
                std::lock_guard lock(fRecordLock);
                fWaiting.remove(key);
                // After finish the report is written and the writers are closed, so late outcomes
                // change neither status nor report.
                if (fFinished) return;
                if (!failure.isEmpty()) fExpectationFailed = true;
                if (!fReport) return;
                fReport->add(action, seconds, failure);
                // The whole report is rewritten after each outcome, so a killed run keeps every
                // result so far.
                writeReport();
            });
    // An automation destroyed while waiting is dropped, so finish does not report its expectation
    // as ended early.
    connect(&automation, &QObject::destroyed, this, [this, key] {
        std::lock_guard lock(fRecordLock);
        fWaiting.remove(key);
    });
}

int TLabRun::finish(int status) {
    std::lock_guard lock(fRecordLock);
    // time_point::max as deadline: the writers are given every line, however long it takes.
    return finishLocked(status, std::chrono::steady_clock::time_point::max());
}

int TLabRun::finishBy(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(fRecordLock, std::defer_lock);
    // The UI thread is finishing and stuck on a file: the outcome so far is the status.
    if (!lock.try_lock_until(deadline)) return fExpectationFailed || fDialogs.errors() > 0 ? 1 : 0;
    return finishLocked(0, deadline);
}

int TLabRun::finishLocked(int status, std::chrono::steady_clock::time_point deadline) {
    // Repeated calls return the first call's status unchanged.
    if (fFinished) return fStatus;
    for (const auto& [action, clock] : std::as_const(fWaiting)) {
        std::fprintf(stderr, "failed: %s: %s\n", action.toLocal8Bit().constData(),
                     kEndedEarly.toLocal8Bit().constData());
        fExpectationFailed = true;
        // Milliseconds become seconds: 2500 ms is reported as 2.5.
        if (fReport) fReport->add(action, double(clock.elapsed()) / 1000, kEndedEarly);
    }
    fWaiting.clear();
    writeReport();
    fFinished = true;
    if (fTrafficLines) fTrafficLines->closeBy(deadline);
    if (fCapture) fCapture->closeBy(deadline);
    removeTokenFile();
    // A nonzero status passes through, so 2 from a failed automation stays 2; 0 becomes 1 when an
    // expectation failed or an error dialog was shown.
    fStatus = status == 0 && (fExpectationFailed || fDialogs.errors() > 0) ? 1 : status;
    return fStatus;
}

void TLabRun::writeReport() {
    if (!fReport) return;
    // A report that cannot be written is only printed; finish still returns the run's status.
    if (const QString problem = fReport->write(); !problem.isEmpty())
        std::fprintf(stderr, "error: %s\n", problem.toLocal8Bit().constData());
}

void TLabRun::quietPlatformNoise() {
    // The static keeps the handler that was in place on the first call; installing nullptr returns
    // it and restores Qt's default until the next line installs the filter.
    static const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        // A null category counts as empty, so only categories that start with qt.qpa are dropped
        // here.
        if (QByteArray(context.category ? context.category : "").startsWith("qt.qpa")) return;
        if (message.contains(QLatin1String("XDG_RUNTIME_DIR")) ||
            message.contains(QLatin1String("propagateSizeHints")))
            return;
        // Every other message goes to the earlier handler, or to stderr in Qt's format when there
        // was none.
        if (previous)
            previous(type, context, message);
        else
            std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toLocal8Bit().constData());
    });
}
