#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <chrono>

using namespace std::chrono_literals;

// The real program run as a test lab runs it: no display, driven by options.
class TTessalyProcess {
public:
    TTessalyProcess();

    // Runs it as `ulimit -n count` would: soft and hard limit of open files. Before start().
    void setOpenFilesLimit(int count);
    // Sets a variable of the program's environment. Before start().
    void setEnvironment(const QString& name, const QString& value);
    bool start(const QStringList& arguments);
    bool isRunning() const { return fProcess.state() != QProcess::NotRunning; }
    qint64 processId() const { return fProcess.processId(); }
    // SIGTERM, as a test lab's pipeline stops a program.
    void terminate() { fProcess.terminate(); }
    // Waits for the end; false when it did not end in time.
    bool finish(std::chrono::milliseconds deadline = 20s);

    int exitCode() const { return fProcess.exitCode(); }
    // False when a signal ended it.
    bool exitedNormally() const { return fProcess.exitStatus() == QProcess::NormalExit; }
    QString out();
    QString err();

    struct TResult {
        int exitCode;
        QString out;
        QString err;
    };
    // Runs to the end in one go.
    static TResult run(const QStringList& arguments);

private:
    QProcess fProcess;
    QString fOut, fErr;
};
