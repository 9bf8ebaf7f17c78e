#pragma once

#include <QHostAddress>

#include "core/fault_injector.h"
#include "core/instrument_frame.h"

class QLineEdit;
class QPushButton;
class QTimer;
class TFaultPlayer;
class TSocketPort;

// "Medical ArticSun 5000": a temperature-management device that listens for the
// middleware and sends it a status line built from its field boxes, on demand or
// every five seconds. Everything runs on the UI thread.
class TMedivalArticSun5000InstrumentFrame : public TInstrumentFrame {
    Q_OBJECT
public:
    explicit TMedivalArticSun5000InstrumentFrame(const QString& aName, QWidget* parent = nullptr);

    void startDevice() override;
    void stopDevice() override;
    void ButtonOpenClick();
    void ButtonCloseClick();
    void ConnectPort();
    void ButtonAutoClick();
    void TimerSendTimer();
    void bSendAlarmClick();
    QString LoadAlarm() const;
    // Errors are shown to the user, not raised.
    void SendMessage(const QString& aMessage);
    void AlarmPortWsAccept(const QHostAddress& aAddress);
    void AlarmPortWsConnect();
    void AlarmPortWsDisconnect();

private:
    void buildHeader();
    void buildBody();

    QLabel* Label2;
    QLineEdit* ePort;
    QPushButton* ButtonOpen;
    QPushButton* ButtonClose;
    QPushButton* ButtonAuto;
    QPushButton* bSendAlarm;
    QLabel* pStatus;
    TSocketPort* AlarmPort;
    TFaultInjector fFaultInjector{false};
    TFaultPlayer* fFaultPlayer;
    QTimer* TimerSend;
};
