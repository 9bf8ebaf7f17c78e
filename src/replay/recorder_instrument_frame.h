#pragma once

#include <QString>
#include <atomic>
#include <memory>

#include "core/instrument_frame.h"
#include "core/listener.h"
#include "core/panel_values.h"
#include "replay/recording.h"

class QLineEdit;
class QPushButton;
class QToolButton;
class TFaultsBox;
class TTcpConnection;

// "Recorder": listens, and for each connection it accepts opens one to the target,
// forwards the bytes both ways unchanged and in order, shows each read and writes
// it to a recording.
class TRecorderInstrumentFrame : public TInstrumentFrame {
    Q_OBJECT
public:
    static constexpr quint16 kDefaultPort = 9100;
    static constexpr int kConnectTimeoutMs = 5000;

    explicit TRecorderInstrumentFrame(const QString& aName, QWidget* parent = nullptr);

    // Opens the recording anew, then listens. Throws TIOError or TSocketError.
    void bOpenPortClick();
    // Stops listening and ends every relayed connection.
    void bClosePortClick();
    void startDevice() override;
    void stopDevice() override;

private:
    struct TValues {
        QString targetAddress;
        QString targetPort;
        std::shared_ptr<TRecordingWriter> writer;
    };
    TValues readValues() const;
    // The whole life of one relayed connection, on its own thread.
    void relay(TTcpConnection& aConnection);
    void record(const TValues& aValues, int aConnection, TRecordingSide aSide, const QByteArray& aBytes,
                const QString& aPeerAddress, quint16 aPeerPort);

    QLabel* lPort;
    QLineEdit* ePort;
    QLabel* lTargetAddress;
    QLineEdit* eTargetAddress;
    QLabel* lTargetPort;
    QLineEdit* eTargetPort;
    QLabel* lRecording;
    QLineEdit* eRecording;
    QToolButton* bRecording;
    QPushButton* bOpenPort;
    QPushButton* bClosePort;
    TFaultsBox* fFaults = nullptr;
    std::shared_ptr<TRecordingWriter> fWriter;
    std::atomic<int> fConnections{0};
    TPanelValues<TValues> fValues;
    TListener fListener;
};
