#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTimer>
#include <functional>

#include "core/instrument_frame.h"
#include "platform/app_context.h"

class TClientChannel;
class TPagerSendQueue;

// "NK Pager Gateway": connects to the middleware's pager endpoint and posts SOAP
// notifications over HTTP, each as a captured header block and, a second later, the
// envelope; by hand, from fixed templates, and on a timer from a folder of captured
// alarms. Its settings live in "Kestrelbox.ini" beside the executable. Everything runs
// on the UI thread.
class TPagerGatewayInstrumentFrame : public TInstrumentFrame {
    Q_OBJECT
public:
    explicit TPagerGatewayInstrumentFrame(const QString& aName, QWidget* parent = nullptr);

    void startDevice() override;
    void stopDevice() override;
    void ConnectPort();
    void SendMessage(const QString& aMessage);
    void AlarmManualy(const QString& aTemplate);

    void bSendAlarmClick();
    void bSilenceClick();
    void btnAllClick();
    void SILClick();
    void btnSpO2Click();
    void btnSpO2stopClick();
    void btnVPCClick();
    void btnVPCStopClick();
    void btnVitracClick();
    void btnVitracStopClick();
    void btnSilenceAlarmClick();
    void btnAlarmCancelClick();
    void SendCancelClick();
    void SendHeartClick();
    void bMonitorClick();
    void AutoHeartBeatClick();
    void TimerHeartBeatTimer();
    void TimerMonitorTimer();

    void LoadAlarmMemory();
    void AutoAlarmClick();
    void TimerAlarmTimer();

    void ReadConfiguration();
    void Button6Click();
    void sManualyClick();

    const QString& LastAlarm() const { return fLastAlarm; }
    const QStringList& AlarmsList() const { return fAlarmsList; }
    const QStringList& CodeAlarms() const { return fCodeAlarms; }
    bool FirstTime() const { return fFirstTime; }
    bool IsCopy() const { return isCopy; }
    TPagerSendQueue& sendQueue() const { return *fQueue; }

protected:
    void cbEnabledClick() override;

private:
    void buildHeader();
    void buildStatus();
    void buildBody();
    void buildDebugButtons();
    void connectHandlers();

    // Header block, pause, then the body as afterPause makes it. The operation is refused whole,
    // reported and nothing written, when the header or the body (bodyAsSent, or one as long)
    // cannot fit the output buffer: a header alone is a request cut short on the wire. True when queued.
    bool sendAfterPause(const QString& header, const QString& bodyAsSent, std::function<void()> afterPause,
                        const QString& key = {});
    // A fixed template, read as text unless a line is named, after the first header block.
    void sendFixed(const QString& name, int line = 0);
    void startAutomatic(bool fromScan);
    void sendAutomatic(int bed, const QString& alarm);
    // The next folder alarm of the code cycle and its 1-based position.
    std::pair<QString, int> GetAlarm();
    bool admitFile(const QString& name, QString& copyRegister);
    int randomBed();
    QString settingsPath(TAppContext::TFileUse use) const;
    QList<QWidget*> debugControls() const;
    QList<QWidget*> folderControls() const;
    // Lines 2 to 18 of the settings file, in order.
    QList<QWidget*> settingsControls() const;

    // Header and folder controls.
    QLabel* lPort;
    QLineEdit* ePort;
    QLabel* lIP;
    QLineEdit* eIP;
    QPushButton* Button6;
    QCheckBox* sManualy;
    QRadioButton* rbVers1;
    QRadioButton* rbVers2;
    QLabel* lFolder;
    QLineEdit* EditALarm;
    QCheckBox* cImage;
    QCheckBox* CheckBoxAlarm;
    QLabel* lFilter;
    QLineEdit* eFilter;
    QLabel* lExclude;
    QLineEdit* Exclude;
    QLabel* lTotal;
    QLineEdit* eTotal;
    QLineEdit* EditInc;

    // Always in sight: what was sent last and whether the automatic alarm runs.
    QFrame* pStatus;
    QLabel* LabelAlarm;
    QLabel* labelAuto;

    // Manual mode.
    QLabel* lBed;
    QLineEdit* eBed;
    QLabel* lName;
    QLineEdit* eName;
    QLabel* lPatID;
    QLineEdit* ePatID;
    QLabel* lAlarm;
    QLineEdit* eAlarm;
    QLabel* lBedID;
    QLineEdit* eBedID;
    QLabel* lDep;
    QLineEdit* eDep;
    QLabel* lStatus;
    QComboBox* cStatus;
    QGroupBox* rgStatus;
    QRadioButton* rbStart;
    QRadioButton* rbStop;
    QGroupBox* rgImage;
    QRadioButton* rbImageNo;
    QRadioButton* rbImageYes;
    QPushButton* bSendAlarm;
    QPushButton* bSilence;
    QCheckBox* AutoAlarm;
    QCheckBox* AutoHeartBeat;
    QLabel* lSec;
    QLineEdit* Sec;
    QLabel* lMaxBed;
    QLineEdit* MaxBed;
    QLabel* lBedNum;
    QLineEdit* EditBed;

    // Debug mode.
    QPushButton* btnAll;
    QPushButton* SIL;
    QPushButton* btnSpO2;
    QPushButton* btnSpO2stop;
    QPushButton* btnVPC;
    QPushButton* btnVPCStop;
    QPushButton* btnVitrac;
    QPushButton* btnVitracStop;
    QPushButton* SendCancel;
    QPushButton* bMonitor;
    QPushButton* btnAlarmCancel;
    QPushButton* SendHeart;
    QPushButton* btnSilenceAlarm;

    QTimer* TimerHeartBeat;
    QTimer* TimerMonitor;
    QTimer* TimerAlarm;

    TClientChannel* alarmPort;
    TPagerSendQueue* fQueue;

    QString fLastAlarm;
    QStringList fAlarmsList;
    QStringList fCodeAlarms;
    QString fCodeAlarmsList;
    int fCurrentCodeAlarm = 0;
    bool fFirstTime = false;
    bool isCopy = false;
    bool fScanning = false;
    QRandomGenerator fRandom;
};
