#include "app/lab_run.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <cstdio>

#include "app/automation.h"
#include "app/capture_writer.h"
#include "app/control_server.h"
#include "app/counting_dialogs.h"
#include "app/junit_report.h"

TLabRun::TLabRun(const TCommandLine& commandLine, TMainForm& form, const TCountingDialogs& dialogs)
    : fCommandLine(commandLine), fForm(form), fDialogs(dialogs) {
    if (!commandLine.junitPath.isEmpty()) fReport = std::make_unique<TJUnitReport>(commandLine.junitPath);
}

TLabRun::~TLabRun() = default;

QString TLabRun::start() {
    if (!fCommandLine.capturePath.isEmpty()) {
        fCapture = std::make_unique<TCaptureWriter>(fCommandLine.capturePath);
        if (!fCapture->isOpen()) return fCapture->error();
        fTraffic.setSink([capture = fCapture.get()](const TTrafficEvent& event) { capture->add(event); });
    }
    fTraffic.subscribe();
    if (fReport) {
        // An empty report from the start, so even a run that is killed leaves one.
        if (const QString problem = fReport->write(); !problem.isEmpty()) return problem;
    }
    if (fCommandLine.controlPort == 0) return {};
    fControl = std::make_unique<TControlServer>(fForm, fTraffic, fCommandLine.controlToken.toUtf8());
    fControl->setOnAutomation([this](TAutomation& automation) { record(automation); });
    return fControl->listen(QHostAddress(fCommandLine.controlAddress), fCommandLine.controlPort);
}

void TLabRun::watch(TAutomation& automation) {
    automation.setTraffic(&fTraffic);
    record(automation);
    connect(&automation, &TAutomation::expectationFailed, this, [] { QCoreApplication::exit(1); });
}

void TLabRun::record(TAutomation& automation) {
    connect(&automation, &TAutomation::expectationDone, this,
            [this](const QString& action, double seconds, const QString& failure) {
                if (!failure.isEmpty()) fExpectationFailed = true;
                if (!fReport) return;
                fReport->add(action, seconds, failure);
                writeReport();
            });
}

int TLabRun::finish(int status) {
    writeReport();
    if (fCapture) fCapture->close();
    if (status == 0 && (fExpectationFailed || fDialogs.errors() > 0)) return 1;
    return status;
}

void TLabRun::writeReport() {
    if (!fReport) return;
    if (const QString problem = fReport->write(); !problem.isEmpty())
        std::fprintf(stderr, "error: %s\n", problem.toLocal8Bit().constData());
}

void TLabRun::quietPlatformNoise() {
    static const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (QByteArray(context.category ? context.category : "").startsWith("qt.qpa")) return;
        if (message.contains(QLatin1String("XDG_RUNTIME_DIR")) ||
            message.contains(QLatin1String("propagateSizeHints")))
            return;
        if (previous)
            previous(type, context, message);
        else
            std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toLocal8Bit().constData());
    });
}
