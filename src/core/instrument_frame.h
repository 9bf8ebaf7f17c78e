#pragma once

#include <QCheckBox>
#include <QFrame>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/error_reporter.h"

class QLineEdit;
class QTimer;
class TPictureBox;
class TFaultsBox;
class TSocketPort;
class TTcpServer;

// The base panel of every simulator: a header with the device picture, its name
// and "Enable", a status line under it, and a body that shows while Enable is ticked.
// Simulators place their controls in pHeader and in body(), at fixed positions;
// the body is shown whole, the window around the panels scrolls.
class TInstrumentFrame : public QFrame {
    Q_OBJECT
public:
    explicit TInstrumentFrame(const QString& aName, QWidget* parent = nullptr);
    ~TInstrumentFrame() override;

    const QString& InstrumentName() const { return FInstrumentName; }

    // Posts the text, stamped "hh.nn.ss ", to the traffic pane; returns at once.
    // Without wire bytes it is a line the panel writes for itself, and the capture
    // gets the text's Latin-1 bytes.
    void ScriviMemo(const QString& aMessage, bool aRX, const QByteArray& aBytes = {},
                    const QString& aPeerAddress = {}, quint16 aPeerPort = 0);
    // Posts a line about a fault the panel played, marked as such, with the bytes it put on
    // the wire (none: empty); returns at once.
    void ScriviFault(const QString& aFault, const QByteArray& aBytes, const QString& aPeerAddress = {},
                     quint16 aPeerPort = 0);
    // Appends the text to the instrument's hourly trace log; raises TIOError on failure.
    void ScriviLog(const QString& aMessage, bool aRX);

    // The status line shows the state of these, in the order given (UI thread).
    void watch(TTcpServer* aServer);
    // A watched port's own failures, such as a refused connection, are reported under
    // the instrument's name and kept as the last error.
    void watch(TSocketPort* aPort);
    // Any other state of the panel, such as a mode's; an empty text says nothing.
    void watch(std::function<QString()> aSource);
    // A panel with several client ports names each: "Alarms: connected to 127.0.0.1:7500".
    void nameChannel(const TSocketPort* aPort, const QString& aName);
    // The watched component is in use only while aShown says so, as in the mode that uses it:
    // only then does its state show, and only then does a listener claim its port.
    void inUseWhile(const QObject* aComponent, std::function<bool()> aShown);
    // UI thread: an error raised inside a component (a port, a queue) is reported under the
    // name of the panel that holds it; with none, as it is.
    static void reportFor(QObject* aComponent, const QString& aText);
    // The port a start listens on as the panel comes: its port box, else its servers' defaults;
    // none while its listeners are out of use.
    QList<quint16> defaultPorts() const;
    // A warning that stays in the status line, such as a port another panel uses.
    void setStatusWarning(const QString& aWarning);
    // Warns when another panel may listen on this one's port at its address, and takes
    // back the warnings this one's old port or address caused; as a port or address changes.
    void recheckSharedPorts();
    // Any thread: reports the error, named after the instrument, and keeps it
    // as the status line's last error.
    void reportError(const QString& aText);
    // Any thread: keeps the error as the status line's last error, without a message box.
    void noteError(const QString& aText);
    // Reads the watched components anew; a timer calls it, except in a headless run.
    void refreshStatus();
    // The size that shows header and body whole, whether the body shows or not.
    QSize wholeSize() const;
    // A second panel of the same instrument gets a numbered name: its object name,
    // its header and its log name show it. Set before the panel starts serving.
    void setAutomationName(const QString& aName, int aNumber);
    // A name of its own, as an inventory gives it: object name, header and log name.
    void setDeviceName(const QString& aName);
    // The status line without the warning and the last error: listeners and connections.
    QString statusText() const;
    // The last error noted, empty when none. Any thread.
    QString lastError() const;
    struct TErrors {
        QString last;
        qint64 count = 0;
        // When the last was noted, in milliseconds since the epoch; 0 for none.
        qint64 lastMs = 0;
    };
    // The errors noted so far. Any thread.
    TErrors errors() const;
    // Connections its watched listeners and ports hold now (UI thread).
    int openConnections() const;
    // The panel's one "Faults" group, made under the body on first use; hl7 shows its HL7 faults.
    TFaultsBox* faults(bool aHl7 = false);
    // Makes the Faults group's controls, if the panel has the group and they are not made
    // yet; returns whether it made them now.
    bool makeFaultControls();
    // The text of the address box (UI thread): where a listener listens or a client
    // connects from; empty for any.
    QString localAddress() const;

    // What a user does to start the simulator (tick Enable, open its port, ...), as
    // its buttons do it: errors are reported the panel's way. stopDevice undoes it.
    virtual void startDevice();
    virtual void stopDevice();

protected:
    // Shows the body exactly while Enable is ticked; simulators extend it.
    virtual void cbEnabledClick();
    void showEvent(QShowEvent* event) override;

    // Where simulators put their body controls.
    QWidget* body() const { return sbScroll; }
    void setPicture(const QString& resourcePath);
    // Connects a signal to a handler whose errors are reported under the instrument's name.
    template <class Sender, class Signal, class Handler>
    void onEvent(Sender* sender, Signal signal, Handler handler);
    // Runs a handler; an error that escapes it goes to reportError.
    void runGuarded(const std::function<void()>& aHandler);
    // The address box, captioned, at a fixed place beside the port box.
    void addLocalAddress(QWidget* aParent, QPoint aCaptionAt, QRect aBox,
                         const QString& aCaption = QStringLiteral("Address"));
    // Sets Enable as a click would, running the panel's handler.
    void setEnabledTick(bool aTicked);
    // Sets Enable without the panel's handler, only showing or hiding the body.
    void setEnabledTickQuietly(bool aTicked);

    const QString FInstrumentName;

    QFrame* pMain;
    QFrame* pHeader;
    TPictureBox* instrumentImage;
    QLabel* lInstrumentName;
    QCheckBox* cbEnabled;
    QLabel* lConnection;
    QFrame* pBody;
    QWidget* sbScroll;
    QLabel* lLocalAddress = nullptr;
    QLineEdit* eLocalAddress = nullptr;

private:
    // The ports a panel listens on and the address, as last checked.
    // The header: the instrument's name, then the panel's own in brackets.
    void showName(const QString& aName);
    struct TPortClaim {
        QList<quint16> ports;
        QString address;
        QHostAddress parsed;
        // Two panels clash when they may listen on one port at one address.
        bool meets(const TPortClaim& aOther) const;
    };
    void claimPorts(const QList<quint16>& aPorts, const QString& aAddress);
    QString sharedPortWarning() const;
    // The warnings shown by panels on these ports, anew.
    void recheckWarned(const QList<quint16>& aPorts);

    struct TStatusSource {
        const QObject* component = nullptr;
        std::function<QString()> text;
        std::function<int()> connections;
        QString channel;
        std::function<bool()> shown;
    };
    bool inUse(const QObject* aComponent) const;
    std::vector<TStatusSource> fStatusSources;
    QString fStatusWarning;
    QTimer* fStatusTimer;
    mutable std::mutex fErrorLock;
    QString fLastError;
    qint64 fErrorCount = 0;
    qint64 fLastErrorMs = 0;
    QString fLogName;
    TFaultsBox* fFaults = nullptr;
    TPortClaim fClaim;
    // What defaultPorts() reads, found on its first call, once the panel is built.
    struct TPortSources {
        QList<QPointer<TTcpServer>> servers;
        QList<QPointer<TSocketPort>> socketPorts;
        QPointer<QLineEdit> box;
    };
    mutable std::optional<TPortSources> fPortSources;
};

template <class Sender, class Signal, class Handler>
void TInstrumentFrame::onEvent(Sender* sender, Signal signal, Handler handler) {
    connect(sender, signal, this,
            [this, handler = std::function<void()>(std::move(handler))] { runGuarded(handler); });
}
