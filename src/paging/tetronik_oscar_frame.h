#pragma once

#include <QByteArray>

#include "core/instrument_frame.h"
#include "core/listener.h"
#include "paging/tetronik_oscar_protocol.h"

class QLineEdit;
class TEventList;
class QPushButton;

// Tetronik Oscar paging server speaking ESPA-X: answers login, heartbeat and
// page-start requests with fixed success documents and lists every page.
class TTetronikOscarFrame : public TInstrumentFrame {
    Q_OBJECT
public:
    explicit TTetronikOscarFrame(const QString& aName, QWidget* parent = nullptr);

    // Safe from any thread; a page start is listed on the UI thread.
    QByteArray GetResponse(const QString& aMessage);
    void ParseAlarm(const QString& aMessage);

protected:
    void startDevice() override;
    void stopDevice() override;
    void bStartClick();
    void bStopClick();

private:
    void listPage(const TEspaxPage& aPage);

    QLabel* Label1;
    QLineEdit* ePort;
    QPushButton* bStart;
    QPushButton* bStop;
    QCheckBox* cbBusy;
    TEventList* mAlarms;
    TListener fListener;
};
