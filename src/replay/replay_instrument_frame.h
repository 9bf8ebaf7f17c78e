#pragma once

#include <QList>
#include <QString>
#include <atomic>
#include <memory>

#include "core/instrument_frame.h"
#include "core/listener.h"
#include "core/panel_values.h"
#include "replay/replay_conversation.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class TClientChannel;
class TReplayClient;
class TTcpConnection;

// "Replay": loads a recording and plays the device's side of it, as the listening
// side (the device was the server) or the connecting side (it was the client).
class TReplayInstrumentFrame : public TInstrumentFrame {
    Q_OBJECT
public:
    static constexpr quint16 kDefaultPort = 9101;
    enum class TFallback { Silence, Close, FixedAnswer };

    explicit TReplayInstrumentFrame(const QString& aName, QWidget* parent = nullptr);
    ~TReplayInstrumentFrame() override;

    // Loads the recording, then listens or connects as the role says. Throws TError
    // naming the file and the line of a bad recording.
    void bStartClick();
    void bStopClick();
    void startDevice() override;
    void stopDevice() override;

    // The client-role players of the last start, one per recorded connection.
    QList<TReplayClient*> clients() const;
    // The fixed answer's text with \r, \n, \t, \\ and \xHH as the bytes they name.
    static QByteArray unescape(const QString& aText);

private:
    struct TValues {
        std::shared_ptr<const QList<TReplayConversation>> conversations;
        TFallback fallback = TFallback::Silence;
        QByteArray fixedAnswer;
        TFraming framing = TFraming::PerRead;
    };
    TValues readValues() const;
    bool serverRole() const;
    // The framing the list names; the recording's own for the first entry.
    TFraming framingFor(const QList<TRecordingEvent>& aEvents) const;
    void startClients(const TRecording& aRecording);
    void stopClients();
    // Enables the fields of the role chosen.
    void showRole();
    // One accepted connection, on its own thread.
    void serve(TTcpConnection& aConnection);
    void answer(TTcpConnection& aConnection, const TValues& aValues, const TReplayConversation& aConversation,
                const QByteArray& aRequest, int& aCursor);
    void send(TTcpConnection& aConnection, const QByteArray& aBytes);

    QLabel* lRecording;
    QLineEdit* eRecording;
    QToolButton* bRecording;
    QGroupBox* rgRole;
    QButtonGroup* fRole;
    QLabel* lPort;
    QLineEdit* ePort;
    QLabel* lPeerAddress;
    QLineEdit* ePeerAddress;
    QLabel* lPeerPort;
    QLineEdit* ePeerPort;
    QLabel* lSpeed;
    QLineEdit* eSpeed;
    QCheckBox* cbLoop;
    QLabel* lFallback;
    QComboBox* cbFallback;
    QLabel* lFixedAnswer;
    QLineEdit* eFixedAnswer;
    QLabel* lFraming;
    QComboBox* cbFraming;
    QPushButton* bStart;
    QPushButton* bStop;

    std::shared_ptr<const QList<TReplayConversation>> fConversations;
    TFraming fFraming = TFraming::PerRead;
    QList<TClientChannel*> fChannels;
    QList<TReplayClient*> fClients;
    std::atomic<int> fAccepted{0};
    TPanelValues<TValues> fValues;
    TListener fListener;
};
