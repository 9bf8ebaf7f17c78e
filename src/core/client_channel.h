#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/fault_injector.h"

class TFaultPlayer;
class TFaultsBox;
class TSocketPort;

// One client connection of a simulator that connects to the middleware: connects on
// the first send, writes whole messages as Windows-1252, shows every received chunk
// and, where asked, answers what it receives. Runs on the UI thread.
class TClientChannel : public QObject {
    Q_OBJECT
public:
    using TextSource = std::function<QString()>;
    // How traffic reaches the traffic pane: the panel's ScriviMemo, with the bytes on the wire and the peer.
    using Poster = std::function<void(const QString& aMessage, bool aRX, const QByteArray& aBytes,
                                      const QString& aPeerAddress, quint16 aPeerPort)>;
    using Receiver = std::function<void(const QString& aReceived)>;
    // The answer to a received chunk; empty sends nothing.
    using Answer = std::function<QString(const QString& aReceived)>;

    // address and port are read at every ConnectPort, as the panel's boxes say then.
    TClientChannel(TextSource address, TextSource port, Poster post, QObject* parent = nullptr);

    // Buffer sizes and state of the underlying component.
    TSocketPort& port() const { return *fPort; }

    // Answers every received chunk on this channel, as the answer says.
    void setAnswer(Answer answer) { fAnswer = std::move(answer); }
    // Called with each received chunk after it is shown (and answered).
    void setOnReceived(Receiver onReceived) { fOnReceived = std::move(onReceived); }
    // The panel's "Faults" group offers the HL7 faults, and they apply to this channel.
    void enableHl7Faults();

    // Port from its box, then address and the panel's local address, then open as a client. Throws
    // TSocketError on unusable texts; a failed attempt is reported by the component.
    void ConnectPort();
    // Opens the port when it is not open, writes the message with one write and shows it
    // as sent. Throws TSocketError when the message does not fit the free output buffer;
    // then nothing of it is sent or shown. The panel's faults apply; while one pauses,
    // later messages wait behind it.
    void SendMessage(const QString& aMessage);
    // The data-available handler: reads exactly Count bytes, shows them as received, then reacts.
    void TriggerAvail(quint16 Count);

private:
    void showPending();
    // Straight to the pane, marked: a panel's own prefix for its messages stays off it.
    void showFault(const QString& aFault, const QByteArray& aBytes);
    quint16 remotePort() const;
    void post(const QString& aMessage, bool aRX, const QByteArray& aBytes);

    TSocketPort* fPort;
    TextSource fAddress;
    TextSource fPortText;
    Poster fPost;
    Answer fAnswer;
    Receiver fOnReceived;
    // Written while the connection was still coming up: shown once it is up, so a
    // connection that never comes up leaves no "sent" line behind.
    QStringList fPending;
    TFaultsBox* fFaults = nullptr;
    TFaultInjector fInjector{false};
    TFaultPlayer* fPlayer;
};
