#pragma once

#include "core/instrument_frame.h"
#include "core/listener.h"

class QLineEdit;
class TEventList;
class TTcpConnection;

// "Axis": a plain listener that lists, time-stamped, whatever arrives. It never answers.
class TAxisInstrumentFrame : public TInstrumentFrame {
    Q_OBJECT
public:
    explicit TAxisInstrumentFrame(const QString& aName, QWidget* parent = nullptr);

    // Listens anew on the port then in the box; connections already accepted stay.
    void startDevice() override;
    void stopDevice() override;
    void StartListening();

protected:
    // Ticking and unticking alike restart the listener.
    void cbEnabledClick() override;

private:
    // Runs on the connection's own thread.
    void tcpServerExecute(TTcpConnection& aConnection);

    QLabel* lPort;
    QLineEdit* ePort;
    TEventList* MemoMsg;
    TListener fListener;
};
