#pragma once

#include <array>

#include "core/instrument_frame.h"
#include "core/listener.h"
#include "core/panel_values.h"
#include "devices/bd_alaris_protocol.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTimer;

// "BD Alaris Infusion Pump": a pump gateway that answers every request with the
// status of the started pumps, built from the panel's values.
class TBDAlarisFrame : public TInstrumentFrame {
    Q_OBJECT
public:
    explicit TBDAlarisFrame(const QString& aName, QWidget* parent = nullptr);

    void bOpenPortClick();
    void bClosePortClick();
    void cbTimerClick();
    void tSetParameterTimer();
    void SetPumpParameter(int aPumpNumber);
    void startDevice() override;
    void stopDevice() override;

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
    TBDAlarisValues readValues() const;

    QLabel* lPort;
    QLineEdit* ePort;
    QPushButton* bOpenPort;
    QPushButton* bClosePort;
    QCheckBox* cbTimer;
    QTimer* tSetParameter;
    std::array<TPumpControls, 2> fPumps{};
    // The reply the started pumps' values make, rebuilt when a watched control changes.
    TPanelValues<TReply> fReply;
    TListener fListener;
};
