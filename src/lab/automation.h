#pragma once

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <array>
#include <functional>
#include <optional>

#include "lab/expectation.h"

class TInstrumentFrame;
class TMainForm;
class TTrafficJournal;
class QWidget;

// Runs command-line actions against the main window through the event loop,
// one after the other, as a user's clicks would come.
class TAutomation : public QObject {
    Q_OBJECT
public:
    using Writer = std::function<void(const QString& line)>;

    TAutomation(TMainForm& form, QStringList actions, bool listAtEnd, Writer out, Writer err);

    // Where expect looks for traffic; without it expect cannot run.
    void setTraffic(TTrafficJournal* traffic) { fTraffic = traffic; }
    // What quit does; closing the window unless set.
    void setQuit(std::function<void()> quit) { fQuit = std::move(quit); }
    // Starts with the next turn of the event loop.
    void start();
    bool finished() const { return fFinished; }
    // An expectation still waiting fails now, as the run ends before it is met.
    void abandon();

    // NAME KIND VALUE of every control of the window and the loaded panels.
    static QList<std::array<QString, 3>> controlRows(const TMainForm& form);

signals:
    // An action could not be carried out: the program ends with status 2.
    void failed();
    // An expectation was not met: the program ends with status 1.
    void expectationFailed();
    // An expectation begins to wait.
    void expectationStarted(const QString& action);
    // Each expectation's outcome; an empty failure is a pass.
    void expectationDone(const QString& action, double seconds, const QString& failure);
    // Each action carried out, or the reason it could not be.
    void ran(const QString& action, const QString& error);
    // Every action ran or the run stopped.
    void done();

private:
    void runNext();
    void run(const QString& action);
    // Carries out an action other than expect and quit; returns the milliseconds it
    // asks to wait. Throws TError when it cannot.
    int perform(const QString& action);
    void loadDevices(const QString& action, const QString& path);
    void expect(const QString& action, const QString& words);
    // Runs the next action once the deadline has passed, never before.
    void runNextAt(QDeadlineTimer due);
    void expectDeadlineReached();
    void checkExpectation();
    void endExpectation(const QString& failure);
    QWidget* control(const QString& name) const;
    // A loaded panel by its name (the instrument name without blanks, numbered from the second).
    TInstrumentFrame* panelNamed(const QString& name) const;
    void printList() const;
    void finish();
    void stop();

    TMainForm& fForm;
    QStringList fActions;
    bool fListAtEnd;
    Writer fOut, fErr;
    qsizetype fNext = 0;
    bool fFinished = false;
    std::function<void()> fQuit;

    TTrafficJournal* fTraffic = nullptr;
    // The expectation being waited for, with its action text.
    std::optional<TExpectation> fExpectation;
    QString fExpectAction;
    QElapsedTimer fExpectClock;
    // When the expectation gives up, on the monotonic clock; its timer only wakes the check.
    QDeadlineTimer fExpectDue;
    QTimer fExpectDeadline;
    QMetaObject::Connection fExpectWatch;
    // The last event the waiting expectation has looked at.
    qint64 fScanned = 0;
    // Each traffic event meets at most one expectation.
    QSet<qint64> fMet;
};
