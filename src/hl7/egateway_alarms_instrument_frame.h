#pragma once

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "core/instrument_frame.h"
#include "hl7/egateway_protocol.h"

class TClientChannel;

// "Mindray eGateway Alarm Channel": connects to the middleware like a Mindray eGateway
// and sends IHE PCD alarms on one port and results on another, answering queries on
// both. Everything runs on the UI thread.
class TeGatewayAlarmsInstrumentFrame : public TInstrumentFrame {
    Q_OBJECT
public:
    explicit TeGatewayAlarmsInstrumentFrame(const QString& aName, QWidget* parent = nullptr);

    void bStartAlarmClick();
    void bStopAlarmClick();
    void bSendAlarmClick();
    void sbTesterClick();
    void bSendResultClick();
    void btnSendAlarmDirectoryClick();
    void btnSendResultDirectoryClick();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void TimerResultTimer();
    void rgStatusClick();
    void RGegwClick();

    // The message of the template held in aWave; shows aWavename in the traffic pane first.
    QString SendWaveform(const QPlainTextEdit* aWave, const QString& aWavename);
    void SaveParameter();
    void LoadParameter();

    void startDevice() override;
    void stopDevice() override;
    void ConnectPort();
    void SendMessage(const QString& aMessage);
    void ConnectPortResult();
    void SendMessageResult(const QString& aMessage);

    // Names of the trace files loaded so far, each followed by ",".
    const QString& NameResult() const { return fNameResult; }

protected:
    void cbEnabledClick() override;

private:
    void buildHeader();
    void buildBody();
    void selectMode();
    void loadNextTraceFile(bool alarms);
    // An alarm file chosen for "from file": its lines without the MLLP framing.
    void loadAlarmFile(const QString& aPath);

    int version() const;
    void setVersion(int entry);
    TeGatewayStatus status() const;
    bool started() const;
    void setStarted(bool start);
    TeGatewayFields fields() const;
    QPlainTextEdit* editor(const QString& name) const;

    QLabel* lPort;
    QLineEdit* ePort;
    QLineEdit* ePortResult;
    QLabel* lIP;
    QLineEdit* eIP;
    QLabel* lLabel;
    QToolButton* sbTester;
    QGroupBox* RGegw;
    QButtonGroup* fVersions;

    QLabel* lBed;
    QLineEdit* eBed;
    QLabel* lDepartment;
    QLineEdit* eDepartment;
    QLabel* lRoom;
    QLineEdit* eRoom;
    QLabel* lParameterCode;
    QLineEdit* eParameterCode;
    QLabel* lAlarmEvent;
    QLineEdit* eAlarmEvent;
    QGroupBox* rgStatus;
    QButtonGroup* fStatuses;
    QLabel* lcbImg;
    QComboBox* cbImg;

    QFrame* PAlarm;
    QPushButton* bStartAlarm;
    QPushButton* bStopAlarm;
    QPushButton* bSendParameter;
    QFrame* PDebug;
    QGroupBox* rgStarted;
    QButtonGroup* fAlarmStatus;
    QPushButton* bSendAlarm;
    QPushButton* bSendResult;

    QGroupBox* GroupBoxFolder;
    QLineEdit* EditResult;
    QPushButton* btnSendAlarmDirectory;
    QPushButton* btnSendResultDirectory;
    QToolButton* SpeedButton1;
    QToolButton* SpeedButton2;
    QLabel* lblName;
    QTimer* TimerResult;

    QPlainTextEdit* MemoResults;
    QPlainTextEdit* test_fromfile;

    TClientChannel* alarmPort;
    TClientChannel* resultPort;

    qint32 fAlarm = 0;
    qint32 fResult = 0;
    bool fIsALarm = false;
    QString fNameResult;
};
