#pragma once

#include <QByteArray>
#include <mutex>

#include "core/instrument_frame.h"
#include "devices/ge_carescape_frames.h"

class QLineEdit;
class QPushButton;
class TTcpConnection;
class TTcpServer;

// GE Carescape B650 patient monitor: answers the middleware's requests with
// monitor record frames built from the ticked alarm boxes.
class TGECarescapeInstrumentFrame : public TInstrumentFrame {
    Q_OBJECT
public:
    explicit TGECarescapeInstrumentFrame(const QString& aName, QWidget* parent = nullptr);
    // Closes the port and waits for its connections to end.
    ~TGECarescapeInstrumentFrame() override;

    // Safe from any thread: the boxes are read from the copy the UI thread keeps.
    QByteArray GetResponse(const QString& aMessage) const;
    QByteArray GetAlarmResponse() const;
    QByteArray GetParameterResponse() const;

protected:
    void bOpenPortClick();
    void bClosePortClick();
    // One pass of a connection, on that connection's thread.
    void testerPortExecute(TTcpConnection& aContext);

private:
    QCheckBox* newAlarmBox(const QString& aCaption, const char* aName, int aX, int aY);
    // Runs on the UI thread whenever a box changes.
    void refreshAlarms();
    TGECarescapeAlarms alarms() const;

    QLabel* lPort;
    QLineEdit* ePort;
    QPushButton* bOpenPort;
    QPushButton* bClosePort;
    QLabel* Label1;
    QCheckBox* cbAritmiaSospesa;
    QCheckBox* cbBradi;
    QCheckBox* cbAsistolia;
    QCheckBox* cbBraccialeNIBPAllentato;
    QCheckBox* cbDispositivoDiAllarmeRemotoScollegato;
    QCheckBox* cbAsistolie;
    QCheckBox* cbNibd;
    TTcpServer* testerPort;

    mutable std::mutex fAlarmsLock;
    TGECarescapeAlarms fAlarms;
};
