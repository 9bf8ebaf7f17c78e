#pragma once

#include <atomic>

#include "core/instrument_frame.h"
#include "core/listener.h"
#include "core/panel_values.h"
#include "hl7/capsule_protocol.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class TTcpConnection;

// "QualcommLife Capsule Smartlinx": a listener that, while an alarm is started,
// pushes the panel's HL7 alarm on every open connection once a second. It never
// reads what the middleware answers.
class TCapsuleInstrumentFrame : public TInstrumentFrame {
    Q_OBJECT
public:
    explicit TCapsuleInstrumentFrame(const QString& aName, QWidget* parent = nullptr);

    void startDevice() override;
    void stopDevice() override;
    void bConnectClick();
    void bStartAlarmClick();
    void bStopAlarmClick();

    static constexpr quint16 kDefaultPort = 8000;

private:
    void buildHeader();
    void buildBody();
    void CreatePort();
    void OpenCommunication();
    void OnConnect();
    void OnDisconnect();
    TCapsuleAlarmValues readValues() const;
    // Runs on the connection's own thread.
    void tcpServerExecute(TTcpConnection& aConnection);

    QLabel* Label2;
    QLineEdit* ePort;
    QPushButton* bConnect;
    QLineEdit* eBedId;
    QLineEdit* eDepartment;
    QComboBox* cbAlarmType;
    QLineEdit* eCodeAlarm;
    QLineEdit* eValue;
    QPushButton* bStartAlarm;
    QPushButton* bStopAlarm;
    // One flag for every connection: the UI thread and any leaving client write it.
    std::atomic<bool> FSendAlarm{false};
    TPanelValues<TCapsuleAlarmValues> fValues;
    TListener fListener;
};
