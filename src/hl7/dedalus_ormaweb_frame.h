#pragma once

#include "core/instrument_frame.h"
#include "core/listener.h"
#include "hl7/dedalus_ormaweb_protocol.h"

class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Dedalus Ormaweb HL7 receiver: shows the last observation message on any
// connection and accepts every message with the same acknowledgement.
class TDedalusOrmawebFrame : public TInstrumentFrame {
    Q_OBJECT
public:
    explicit TDedalusOrmawebFrame(const QString& aName, QWidget* parent = nullptr);

    // Safe from any thread: the display is filled on the UI thread, all at once.
    void ParseMessage(const QString& aMessage);
    QString getResponse() const;

protected:
    void startDevice() override;
    void stopDevice() override;
    void bStartClick();
    void bStopClick();

private:
    QLineEdit* newField(QGroupBox* aGroup, int aRow, const QString& aLabel, const char* aName);
    void showObservation(const TDedalusObservation& aShown);

    QFrame* pPort;
    QLabel* Label2;
    QLineEdit* ePort;
    QPushButton* bStart;
    QPushButton* bStop;
    QLineEdit* ePID;
    QLineEdit* eFirstName;
    QLineEdit* eLastName;
    QLineEdit* eSex;
    QLineEdit* eDOB;
    QLineEdit* eBedID;
    QLineEdit* eTime;
    QPlainTextEdit* mParameters;
    TListener fListener;
};
