#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class TMainForm;
class QWidget;

// Runs command-line actions against the main window through the event loop,
// one after the other, as a user's clicks would come.
class TAutomation : public QObject {
    Q_OBJECT
public:
    using Writer = std::function<void(const QString& line)>;

    TAutomation(TMainForm& form, QStringList actions, bool listAtEnd, Writer out, Writer err);

    // Starts with the next turn of the event loop.
    void start();
    bool finished() const { return fFinished; }

signals:
    // An action could not be carried out: the program ends with status 2.
    void failed();

private:
    void runNext();
    void run(const QString& action);
    QWidget* control(const QString& name) const;
    void printList() const;
    void finish();

    TMainForm& fForm;
    QStringList fActions;
    bool fListAtEnd;
    Writer fOut, fErr;
    qsizetype fNext = 0;
    bool fFinished = false;
};
