#pragma once

#include <QButtonGroup>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/instrument_frame.h"
#include "hl7/exprivia_pacing.h"
#include "hl7/exprivia_trace.h"

class TClientChannel;

// "Exprivia": replays the HL7 frames an Exprivia interface log marks as received, one
// message per answer of the middleware, or writes them all to a file. Everything runs
// on the UI thread.
class TExpriviaInstrumentFrame : public TInstrumentFrame {
    Q_OBJECT
public:
    explicit TExpriviaInstrumentFrame(const QString& aName, QWidget* parent = nullptr);

    void bSendClick();
    void bStopClick();
    // Sends (or writes) the next message of the loaded log.
    void SendHL7();

    void startDevice() override;
    void stopDevice() override;
    void ConnectPort();
    void SendMessage(const QString& aMessage);

protected:
    void cbEnabledClick() override;

private:
    void buildHeader();
    void buildBody();
    // Creates or empties the FILE output of the family's log.
    void openOutput(int family);
    void output(const QString& piece);
    void writeAll();
    // The reaction to each data event, after it is shown.
    void HL7MessageAnswered();

    QLabel* lPort;
    QLineEdit* ePort;
    QLabel* lIP;
    QLineEdit* eIP;
    QLabel* pStato;

    QLabel* Directory;
    QLineEdit* eDir;
    QLabel* Label1;
    QLineEdit* edDate;
    QGroupBox* rgTipo;
    QButtonGroup* fTipo;
    QGroupBox* rgOutput;
    QButtonGroup* fOutput;
    QLabel* Label3;
    QLineEdit* eSalva;
    QPushButton* bSend;
    QPushButton* bStop;

    TClientChannel* HL7Message;

    TExpriviaPacing fPacing;
    TExpriviaTrace fTrace;
    // The output file of a FILE replay; open only while bSendClick writes it.
    QFile f;
};
