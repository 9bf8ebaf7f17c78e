#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QTimer>

#include "core/instrument_frame.h"

class TClientChannel;

// "eGateway7": replays what an eGateway of generation 7 sent at a site, read from the
// middleware's day logs, alarms and results each in a loop on its own port, and answers
// queries. Everything runs on the UI thread.
class TeGateway7AlarmsInstrumentFrame : public TInstrumentFrame {
    Q_OBJECT
public:
    explicit TeGateway7AlarmsInstrumentFrame(const QString& aName, QWidget* parent = nullptr);

    void startDevice() override;
    void stopDevice() override;
    void cAutoClick();
    void cAutoResultClick();
    // (Re)loads the list of one kind and starts its replay, or stops it when its box is unticked.
    void CheckAlarmResult(bool aAlarm);
    void TimerAutoTimer();
    void TimerAutoResultTimer();

    void ConnectPort(bool aAlarm);
    void SendMessage(const QString& aMessage, bool aAlarm);

private:
    void buildHeader();
    void buildBody();
    TClientChannel* newPort(const char* name, bool aAlarm);
    void replayNext(bool aAlarm);
    void loadList(bool aAlarm);
    void showCounter(bool aAlarm);

    QLabel* lVersion;
    QLabel* lPort;
    QLineEdit* ePort;
    QLabel* Label4;
    QLineEdit* eResultPort;
    QLabel* lIP;
    QLineEdit* eIP;

    QLabel* Label2;
    QLineEdit* eFolder;
    QLabel* Label3;
    QLineEdit* eDate;
    QLabel* Label5;
    QLineEdit* secAlarm;
    QLabel* Label6;
    QLineEdit* secResult;
    QLabel* Label7;
    QCheckBox* cAuto;
    QLabel* Label8;
    QCheckBox* cAutoResult;
    QLabel* lTotAlarm;
    QLabel* lTotResult;
    QTimer* TimerAuto;
    QTimer* TimerAutoResult;

    TClientChannel* alarmPort;
    TClientChannel* resultPort;

    QStringList SLAlarm;
    QStringList SLResult;
    qint32 fTotAlarm = 0;
    qint32 fTotResult = 0;
    qint32 fCurAlarm = 0;
    qint32 fCurResult = 0;
};
