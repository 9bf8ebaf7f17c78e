#pragma once

#include <QObject>
#include <memory>

#include "app/command_line.h"
#include "app/traffic_journal.h"

class TAutomation;
class TCaptureWriter;
class TControlServer;
class TCountingDialogs;
class TJUnitReport;
class TMainForm;

// What a test lab adds to a run: the traffic journal that expect reads, the
// capture, the JUnit report, the control API and the exit status that tells
// whether anything went wrong.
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
    // Writes the report, flushes the capture and returns the exit status for the event loop's one.
    int finish(int status);

    // Without a display Qt's platform notes are noise on stderr: only real warnings remain.
    static void quietPlatformNoise();

private:
    // The outcomes of an automation's expectations go into the report and the exit status.
    void record(TAutomation& automation);
    void writeReport();

    const TCommandLine& fCommandLine;
    TMainForm& fForm;
    const TCountingDialogs& fDialogs;
    TTrafficJournal fTraffic;
    std::unique_ptr<TCaptureWriter> fCapture;
    std::unique_ptr<TJUnitReport> fReport;
    std::unique_ptr<TControlServer> fControl;
    bool fExpectationFailed = false;
};
