#pragma once

#include <QByteArray>

#include "core/instrument_frame.h"
#include "core/listener.h"
#include "core/panel_values.h"
#include "devices/ge_carescape_protocol.h"

class QLineEdit;
class QPushButton;

// GE Carescape B650 patient monitor: answers the middleware's requests with
// monitor record frames built from the ticked alarm boxes.
class TGECarescapeInstrumentFrame : public TInstrumentFrame {
    Q_OBJECT
public:
    explicit TGECarescapeInstrumentFrame(const QString& aName, QWidget* parent = nullptr);

    // Safe from any thread: the boxes are read from the copy the UI thread keeps.
    QByteArray GetResponse(const QString& aMessage) const;
    QByteArray GetAlarmResponse() const;
    QByteArray GetParameterResponse() const;

protected:
    void startDevice() override;
    void stopDevice() override;
    void bOpenPortClick();
    void bClosePortClick();
    // What one pass answers, on the connection's thread.
    std::optional<TReply> testerPortExecute(const QString& lIncomingMessage);

private:
    QCheckBox* newAlarmBox(const QString& aCaption, const char* aName, int aX, int aY);
    TGECarescapeAlarms readAlarms() const;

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
    TPanelValues<TGECarescapeAlarms> fAlarms;
    TListener fListener;
};
