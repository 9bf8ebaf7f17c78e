#include <QTimer>
#include <csignal>
#include <cstdio>

#include "app/application.h"
#include "app/automation.h"
#include "app/command_line.h"
#include "app/headless_dialogs.h"
#include "app/main_form.h"
#include "app/shutdown_signals.h"
#include "app/wait_form.h"
#include "app/widget_dialogs.h"
#include "platform/app_context.h"
#include "platform/descriptor_limit.h"

namespace {

void writeLine(FILE* stream, const QString& line) {
    std::fprintf(stream, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stream);
}

QStringList rawArguments(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Every connection holds a descriptor: take all the system allows.
    TDescriptorLimit::raiseToHard();
    // Options are read before the application exists: --headless picks the platform.
    const TCommandLine commandLine = TCommandLine::parse(rawArguments(argc, argv));
    if (!commandLine.error.isEmpty()) {
        writeLine(stderr, "error: " + commandLine.error);
        return 2;
    }
    if (commandLine.headless) qputenv("QT_QPA_PLATFORM", "offscreen");

    TApplication app(argc, argv);
    TAppContext::setArguments(commandLine.positional);
    if (commandLine.headless)
        TDialogs::install(std::make_unique<THeadlessDialogs>());
    else
        TDialogs::install(std::make_unique<TWidgetDialogs>());

    TMainForm mainForm;
    TfrmWait waitForm;
    if (commandLine.traffic)
        QObject::connect(&mainForm, &TMainForm::trafficLine,
                         [](const QString& line) { writeLine(stdout, line); });
    TShutdownSignals::closeOnSignal(mainForm);

    mainForm.show();
    TAutomation automation(
        mainForm, commandLine.actions, commandLine.list, [](const QString& line) { writeLine(stdout, line); },
        [](const QString& line) { writeLine(stderr, line); });
    QObject::connect(&automation, &TAutomation::failed, &app, [] { QCoreApplication::exit(2); });
    automation.start();
    return app.exec();
}
