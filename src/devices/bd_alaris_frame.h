#pragma once

#include <array>

#include "core/instrument_frame.h"
#include "core/snapshot.h"
#include "devices/bd_alaris_messages.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTimer;
class TTcpConnection;
class TTcpServer;

// "BD Alaris Infusion Pump": a pump gateway that answers every request with the
// status of the started pumps, built from the panel's values.
class TBDAlarisFrame : public TInstrumentFrame {
    Q_OBJECT
public:
    explicit TBDAlarisFrame(const QString& aName, QWidget* parent = nullptr);
    // Closes the listener and every connection before the values they read go.
    ~TBDAlarisFrame() override;

    void bOpenPortClick();
    void bClosePortClick();
    void StartListening();
    void StopListening();
    void cbTimerClick();
    void tSetParameterTimer();
    void SetPumpParameter(int aPumpNumber);

protected:
    void cbEnabledClick() override;

private:
    struct TPumpControls {
        QCheckBox* cbStartPump;
        QLineEdit* eSerialNumber;
        QLineEdit* eInfusionRate;
        QLineEdit* eVolumeInfused;
        QLineEdit* ePressure;
        QLineEdit* eTimeRemaining;
        QLineEdit* eDrugName;
        QComboBox* cbState;
        QComboBox* cbAlarm;
    };

    void buildHeader();
    void buildBody();
    TPumpControls buildPump(int aPumpNumber, int aLeft, const TBDAlarisPump& aDefaults);
    void cbStateClick(int aPumpNumber);
    // Runs on the UI thread whenever a value that replies carry changes.
    void refreshValues();
    // Runs on the connection's own thread.
    void tcpServerExecute(TTcpConnection& aConnection);

    QLabel* lPort;
    QLineEdit* ePort;
    QPushButton* bOpenPort;
    QPushButton* bClosePort;
    QCheckBox* cbTimer;
    QTimer* tSetParameter;
    TTcpServer* tcpServer;
    std::array<TPumpControls, 2> fPumps{};
    TSnapshot<TBDAlarisValues> fValues;
    // Set while several boxes change together; the snapshot is refreshed once after.
    bool fHoldingValues = false;
};
