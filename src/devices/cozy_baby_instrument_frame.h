#pragma once

#include <QStringList>
#include <memory>

#include "core/fault_injector.h"
#include "core/instrument_frame.h"
#include "core/listener.h"
#include "core/panel_values.h"
#include "devices/cozy_baby_settings.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class TTcpClient;
class TTcpConnection;

// Cozy Baby neonatal monitor. Server mode listens and decodes the encrypted
// packets a gateway sends into the daily Cozy Baby log; client mode sends
// recorded packets (canned ones or a trace file) to the middleware.
class TCozyBabyInstrumentFrame : public TInstrumentFrame {
    Q_OBJECT
public:
    explicit TCozyBabyInstrumentFrame(const QString& aName, QWidget* parent = nullptr);

    void startDevice() override;
    void stopDevice() override;
    void rbServerClick();
    void rbClientClick();
    void ButtonOpenClick();
    void ButtonCloseClick();
    void KeyChange();
    void rbActionsClick();
    void Button2Click();
    void edtSecClick();
    void TimerSecTimer();
    void ButtonInsertClick();

protected:
    void cbEnabledClick() override;

private:
    void buildServerPanel();
    void buildClientPanel();
    void buildActions();
    // Stacks the visible half, the Actions list and the status strip.
    void arrange();
    void setStatus(const QString& text);

    void tcpServerExecute(TTcpConnection& aConnection);
    TCozyBabySettings readSettings() const;

    std::shared_ptr<TTcpClient> connectClient();
    // One write per byte, then the client disconnects; bytes before a bad piece
    // are sent. Returns the packet's bytes. With a fault on, the panel's faults
    // play the packet instead, and the client lives until they are done.
    QByteArray sendPacket(const std::shared_ptr<TTcpClient>& client, const QString& text);
    void playFaults(const std::shared_ptr<TTcpClient>& client, const QByteArray& packet,
                    const TFaultProfile& profile);
    void reportLine(const QString& text, const QByteArray& bytes);
    // The status line's part in CLIENT mode.
    QString clientStatus() const;

    QRadioButton* rbServer;
    QRadioButton* rbClient;
    QLabel* Label2;
    QLineEdit* ePort;
    QPushButton* ButtonOpen;
    QPushButton* ButtonClose;
    QLabel* pStatus;

    QFrame* pServer;
    QLabel* Label1;
    QLineEdit* Key;
    QLabel* Label8;
    QComboBox* ComboBoxLength;
    QComboBox* ComboBoxAType;
    QComboBox* ComboBoxPadding;
    QComboBox* ComboBoxUnicode;
    QComboBox* ComboBoxOutput;
    QCheckBox* CheckBoxNULL;
    QCheckBox* CheckBoxFCZero;
    QCheckBox* CheckBoxOrient;
    QLabel* Label9;
    QLineEdit* EditMessage;
    QPushButton* ButtonInsert;

    QFrame* pClient;
    QLabel* Label10;
    QLineEdit* eIP;
    QPushButton* Button2;
    QCheckBox* edtSec;
    QLineEdit* Sec;
    QLabel* Label12;
    QLineEdit* edtLine;
    QLabel* Label11;
    QLineEdit* edtTrace;

    QGroupBox* rbActions;
    QButtonGroup* fActionItems;
    QPlainTextEdit* MemoActions;
    QPlainTextEdit* MemoMessage;
    QPushButton* Button1;
    QTimer* TimerSec;

    // The canned lines and the loaded trace, as MemoActions and MemoMessage hold them.
    QStringList fActionLines;
    QStringList fTraceLines;
    int fLine = 0;
    // When the client last sent a packet, "hh:nn:ss"; empty before the first.
    QString fLastSent;

    TPanelValues<TCozyBabySettings> fSettings;
    // Counts and holds what the client sends, for its faults.
    TFaultInjector fClientFaults{false};
    TListener fListener;
};
