#include <QByteArray>
#include <QTimer>
#include <csignal>
#include <cstdio>

#include "app/application.h"
#include "app/command_line.h"
#include "app/frame_factory.h"
#include "app/headless_accessibility.h"
#include "app/help_text.h"
#include "app/lab_run.h"
#include "app/memory_settings.h"
#include "core/wait_form.h"
#include "lab/automation.h"
#include "lab/counting_dialogs.h"
#include "lab/headless_dialogs.h"
#include "lab/inventory.h"
#include "lab/shutdown_signals.h"
#include "platform/app_context.h"
#include "platform/descriptor_limit.h"
#include "platform/heap_policy.h"
#include "window/main_form.h"
#include "window/widget_dialogs.h"

namespace {

// Whole, a NUL byte a value holds included.
void writeLine(FILE* stream, const QString& line) {
    const QByteArray bytes = line.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

// Where a window needs an X or Wayland display and there is none, Qt would abort.
bool displayMissing() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool needsDisplay =
        platform.isEmpty() || platform.startsWith("xcb") || platform.startsWith("wayland");
    return needsDisplay && qEnvironmentVariableIsEmpty("DISPLAY") &&
           qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
    return false;
#endif
}

QStringList rawArguments(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

}  // namespace

int main(int argc, char* argv[]) {
    THeapPolicy::returnLargeBlocks();
    // Every connection holds a descriptor: take all the system allows.
    TDescriptorLimit::raiseToHard();
    // Every traffic line is stamped in local time; without TZ the C library looks at
    // /etc/localtime again for each stamp. Named once, the system's zone is read once.
    if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", ":/etc/localtime");
    // Options are read before the application exists: --headless picks the platform.
    const TCommandLine commandLine = TCommandLine::parse(rawArguments(argc, argv));
    if (!commandLine.error.isEmpty()) {
        writeLine(stderr, "error: " + commandLine.error);
        writeLine(stderr, QStringLiteral("Try 'tessaly --help' for more information."));
        return 2;
    }
    if (commandLine.help || commandLine.version) {
        const QString text =
            commandLine.help ? THelpText::text() : THelpText::versionText(QStringLiteral(TESSALY_VERSION));
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (commandLine.headless) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Qt's own event loop wakes once for a run of posted events, where glib's writes its
        // descriptor for every one; with no desktop to fit in, a headless run needs no glib.
        qputenv("QT_NO_GLIB", "1");
        TLabRun::quietPlatformNoise();
    }
    if (displayMissing()) {
        writeLine(stderr,
                  "error: no display to open the window on; run with --headless to start without one");
        return 2;
    }

    TApplication app(argc, argv);
    TAppContext::setArguments(commandLine.positional);
    TAppContext::setHeadless(commandLine.headless);
    std::unique_ptr<TDialogs> shown;
    if (commandLine.headless) {
        THeadlessAccessibility::install();
        shown = std::make_unique<THeadlessDialogs>();
    } else {
        shown = std::make_unique<TWidgetDialogs>();
    }
    auto dialogs = std::make_unique<TCountingDialogs>(std::move(shown));
    const TCountingDialogs& counted = *dialogs;
    TDialogs::install(std::move(dialogs));

    TMemorySettings::apply();
    TInventory::setShard(commandLine.shard);
    TMainForm mainForm(TFrameFactory::catalog());
    TfrmWait waitForm;
    TLabRun lab(commandLine, mainForm, counted);
    if (const QString problem = lab.start(); !problem.isEmpty()) {
        writeLine(stderr, "error: " + problem);
        return 2;
    }
    TShutdownSignals::setFinisher([&lab](auto deadline) { return lab.finishBy(deadline); });
    TShutdownSignals::closeOnSignal(mainForm);

    mainForm.show();
    TAutomation automation(
        mainForm, commandLine.actions, commandLine.list, [](const QString& line) { writeLine(stdout, line); },
        [](const QString& line) { writeLine(stderr, line); });
    QObject::connect(&automation, &TAutomation::failed, &app, [] { QCoreApplication::exit(2); });
    lab.watch(automation);
    automation.start();
    const int status = app.exec();
    automation.abandon();
    const int finished = lab.finish(status);
    // A signal while what the run holds is taken down still ends it with the status it earned.
    TShutdownSignals::setFinisher([finished](auto) { return finished; });
    return finished;
}
