#pragma once

#include "core/instrument_frame.h"
#include "core/listener.h"

class QLineEdit;
class TEventList;
class QPushButton;
class QRadioButton;
class QTimer;
class TTcpConnection;

// "WebAlarm": as a client it drives the system's browser, opening an address in
// its Save and Logout forms by turns and ending the browser through a script; as
// a server it lists whatever text arrives. Each step goes to its own event list.
class TWebAlarmInstrumentFrame : public TInstrumentFrame {
    Q_OBJECT
public:
    explicit TWebAlarmInstrumentFrame(const QString& aName, QWidget* parent = nullptr);

    // Listens anew on the port then in the box; connections already accepted stay.
    void StartListening();
    void startDevice() override;
    void stopDevice() override;

protected:
    // Ticking and unticking alike apply the mode the radio buttons choose.
    void cbEnabledClick() override;

private:
    // The status line's part in client mode.
    QString clientStatus() const;
    void buildHeader();
    void buildBody();
    void applyClientMode();

    void bSendAlarmClick();
    void Button1Click();
    // One phase of the cycle.
    void TimerHttpTimer();
    void closePhase();
    // One opening of the open phase; the next follows when the wait is over.
    void openNext();
    // A timer with no interval never fires, as it never would have.
    void startCycleTimer(int aIntervalMs);
    void list(const QString& aWord);

    // Runs on the connection's own thread.
    void tcpServerExecute(TTcpConnection& aConnection);

    QRadioButton* rbServer;
    QRadioButton* rbClient;
    QLabel* lPort;
    QLineEdit* ePort;
    QLabel* lIP;
    QLineEdit* eIP;
    QLabel* Label1;
    QLineEdit* edOpen;
    QLabel* Label2;
    QLineEdit* edClose;
    QLabel* lUrl;
    QLineEdit* edUrl;
    QLabel* lRepeat;
    QLineEdit* edRepeat;
    QLabel* labelAuto;
    QFrame* Panel1;
    QPushButton* bSendAlarm;
    QPushButton* Button1;
    TEventList* MemoMsg;
    QTimer* TimerHttp;
    // The pause after each opening of an open phase.
    QTimer* TimerWait;

    // The address last read.
    QString fUrl;
    // Openings in the current open phase, and how many of them are done.
    int fTot = 0;
    int fOpened = 0;
    TListener fListener;
};
