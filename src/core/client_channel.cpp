/*
 * Drives one client socket for a simulator panel. SendMessage opens the port on demand, encodes
 * the message as Windows-1252 and hands the bytes to the fault player, which writes, resets,
 * closes or pauses as the panel's fault profile says. A message is posted to the pane as sent only
 * once the port is connected; until then it waits in fPending, and the connected signal shows it.
 * TriggerAvail posts each received chunk, may answer it, and then passes it to fOnReceived.
 */
#include "core/client_channel.h"

#include <utility>

#include "core/fault_player.h"
#include "core/faults_box.h"
#include "core/instrument_frame.h"
#include "platform/socket_port.h"
#include "platform/win1252.h"

TClientChannel::TClientChannel(TextSource address, TextSource port, Poster post, QObject* parent)
    : QObject(parent),
      fPort(new TSocketPort(this)),
      fAddress(std::move(address)),
      fPortText(std::move(port)),
      fPost(std::move(post)),
      fPlayer(new TFaultPlayer(
          {[this](const QByteArray& aBytes) { fPort->putBytes(aBytes); }, [this] { fPort->reset(); },
           [this] { fPort->close(); },
           [this](const QString& aFault, const QByteArray& aBytes) { showFault(aFault, aBytes); },
           [this] { fPort->setNoDelay(); }},
          this)) {
    connect(fPort, &TSocketPort::triggerAvail, this, &TClientChannel::TriggerAvail);
    connect(fPort, &TSocketPort::connected, this, &TClientChannel::showPending);
    // Only a TInstrumentFrame parent watches the port and supplies a faults box; with any other
    // parent fFaults stays null and sends use a default TFaultProfile.
    if (auto* panel = qobject_cast<TInstrumentFrame*>(parent)) {
        panel->watch(fPort);
        fFaults = panel->faults();
    }
}

void TClientChannel::enableHl7Faults() {
    fInjector = TFaultInjector(true);
    if (auto* panel = qobject_cast<TInstrumentFrame*>(parent())) panel->faults(true);
}

void TClientChannel::ConnectPort() {
    // The texts are read here at every connect, so edits in the panel's boxes take effect at the
    // next ConnectPort.
    fPort->setRemotePort(fPortText());
    fPort->setRemoteAddress(fAddress());
    if (auto* panel = qobject_cast<TInstrumentFrame*>(parent()))
        fPort->setLocalAddress(panel->localAddress());
    fPort->open();
}

void TClientChannel::SendMessage(const QString& aMessage) {
    if (!fPort->isOpen()) {
        // What waited for an attempt that failed was never sent; the failure was reported then.
        fPending.clear();
        ConnectPort();
    }
    const QByteArray bytes = TWin1252::encode(aMessage);
    fPlayer->send(bytes, fFaults ? fFaults->profile() : TFaultProfile(), fInjector);
    // A port that is open but not yet connected queues the message for showPending rather than
    // posting it.
    if (fPort->isConnected())
        post(aMessage, false, bytes);
    else
        fPending << aMessage;
}

void TClientChannel::TriggerAvail(quint16 Count) {
    QString lReceived;
    QByteArray lBytes;
    lReceived.reserve(Count);
    lBytes.reserve(Count);
    // The Count bytes are read one at a time and decoded byte by byte into the text that is posted
    // and answered.
    for (int i = 0; i < Count; ++i) {
        lBytes.append(char(fPort->getByte()));
        lReceived += TWin1252::decodeByte(quint8(lBytes.back()));
    }
    post(lReceived, true, lBytes);
    // Each chunk on its own: a query split over two chunks is not seen, two in one are answered once.
    if (fAnswer)
        if (const QString lAnswer = fAnswer(lReceived); !lAnswer.isEmpty()) SendMessage(lAnswer);
    if (fOnReceived) fOnReceived(lReceived);
}

void TClientChannel::showPending() {
    // std::exchange empties fPending before the posts run.
    const QStringList pending = std::exchange(fPending, {});
    for (const QString& message : pending) post(message, false, TWin1252::encode(message));
}

void TClientChannel::showFault(const QString& aFault, const QByteArray& aBytes) {
    if (auto* panel = qobject_cast<TInstrumentFrame*>(parent()))
        panel->ScriviFault(aFault, aBytes, fPort->remoteAddress(), remotePort());
}

quint16 TClientChannel::remotePort() const {
    // A port text that is not a number posts as port 0.
    return quint16(fPort->remotePort().trimmed().toUInt());
}

void TClientChannel::post(const QString& aMessage, bool aRX, const QByteArray& aBytes) {
    fPost(aMessage, aRX, aBytes, fPort->remoteAddress(), remotePort());
}
