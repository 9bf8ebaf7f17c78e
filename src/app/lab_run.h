#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

#include "app/command_line.h"
#include "lab/traffic_journal.h"

class TAutomation;
class TCaptureWriter;
class TControlServer;
class TCountingDialogs;
class TJUnitReport;
class TMainForm;

// What a test lab adds to a run: the traffic journal that expect reads, the
// capture, the --traffic lines, the JUnit report, the control API and the exit
// status that tells whether anything went wrong.
class TLabRun : public QObject {
    Q_OBJECT
public:
    TLabRun(const TCommandLine& commandLine, TMainForm& form, const TCountingDialogs& dialogs);
    ~TLabRun() override;

    // Opens the capture and the control API; returns an error text, empty when both are up.
    QString start();
    // Hands the automation the traffic and takes its expectations' outcomes; an
    // unmet one ends the run.
    void watch(TAutomation& automation);
    // Fails the expectations still waiting, writes the report, writes out every
    // traffic line and returns the exit status for the event loop's one.
    int finish(int status);
    // The same from another thread while the UI thread may be busy: gives up on
    // lines the files do not take by deadline. Only the first finish does anything.
    int finishBy(std::chrono::steady_clock::time_point deadline);

    // Without a display Qt's platform notes are noise on stderr: only real warnings remain.
    static void quietPlatformNoise();

private:
    // The outcomes of an automation's expectations go into the report and the exit status.
    void record(TAutomation& automation);
    void writeReport();
    QString startControl();
    // Whether action loads an inventory.
    static bool loadsDevices(const QString& action);
    int finishLocked(int status, std::chrono::steady_clock::time_point deadline);

    const TCommandLine& fCommandLine;
    TMainForm& fForm;
    const TCountingDialogs& fDialogs;
    std::unique_ptr<TCaptureWriter> fCapture;
    std::unique_ptr<TCaptureWriter> fTrafficLines;
    // After the writers: it hands them events until it is gone.
    TTrafficJournal fTraffic;

    // Guards what the signal thread's finish reads: the report, the expectations
    // still waiting and the outcome so far.
    std::timed_mutex fRecordLock;
    std::unique_ptr<TJUnitReport> fReport;
    QHash<const TAutomation*, std::pair<QString, QElapsedTimer>> fWaiting;
    std::atomic<bool> fExpectationFailed{false};
    bool fFinished = false;
    int fStatus = 0;
    // Inventories of the command line not loaded yet; the control API is ready at none.
    int fInventoriesToLoad = 0;
    // The token file this run wrote, removed at the end.
    QString fTokenFile;
    void removeTokenFile();
    // Last, so its requests end while everything they report to is still there.
    std::unique_ptr<TControlServer> fControl;
};
