/*
 * Connects a simulator panel to its TTcpServer: the constructor routes refused clients, connection
 * exceptions and new connections to the panel, and serve() sets what each connection runs, either
 * the built-in request/reply pass or a panel's own handler. Every connection first gets a write
 * stage from withFaults(), so its writes are turned into a fault plan that play() carries out step
 * by step. The panel, the settings and the faults box are shared by all connection threads, and
 * both the pass and the fault lines report back to the panel with the peer's address. start() and
 * stop() listen or stop as TSettings says and flip the buttons that setButtons() registered;
 * before that call they change no button.
 */
#include "core/listener.h"

#include <QAbstractButton>
#include <QHostAddress>

#include "core/fault_injector.h"
#include "core/faults_box.h"
#include "core/instrument_frame.h"
#include "core/listen_port.h"
#include "core/ui_backlog.h"
#include "platform/fiber.h"
#include "platform/local_address.h"
#include "platform/tcp_connection.h"
#include "platform/tcp_server.h"

namespace {

// What readWaiting() takes as one message, kept as bytes so captures are exact.
QByteArray readWaitingBytes(TTcpConnection& aConnection) {
    return aConnection.readWaitingBytes();
}

// The connection's 7-bit reading of the bytes: 0x80-0xFF become U+FFFD.
QString sevenBit(const QByteArray& aBytes) {
    QString text(aBytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : aBytes) {
        const auto code = static_cast<quint8>(byte);
        *out++ = code < 0x80 ? QChar(code) : QChar(QChar::ReplacementCharacter);
    }
    return text;
}

}  // namespace

TReply TReply::line(QString aText) {
    TReply reply;
    reply.fWire.reserve(aText.size() + 2);
    // Each code point gives one byte, so a surrogate pair counts once and the wire can be shorter
    // than the text: "é1" goes out as "?1\r\n" while fShown keeps "é1".
    for (const char32_t codePoint : aText.toUcs4())
        reply.fWire.append(codePoint < 0x80 ? char(codePoint) : '?');
    reply.fWire.append("\r\n");
    reply.fShown = std::move(aText);
    return reply;
}

TReply TReply::bytes(QByteArray aBytes) {
    TReply reply;
    // Latin-1 shows each byte as exactly one character, and only the wire form gets the CR LF.
    reply.fShown = QString::fromLatin1(aBytes);
    reply.fWire = std::move(aBytes) + "\r\n";
    return reply;
}

TListener::TListener(TInstrumentFrame* aPanel, TSettings aSettings)
    : fPanel(aPanel),
      fSettings(std::move(aSettings)),
      fServer(new TTcpServer(aPanel)),
      fFaults(aPanel->faults(fSettings.hl7Faults)) {
    fServer->setObjectName(fSettings.serverName);
    fServer->setListenIPv6(fSettings.ipv6);
    fServer->setDefaultPort(fSettings.fallbackPort);
    // One line for a burst of refused clients, in the pane and the status line.
    fServer->setOnRefused([aPanel](const QString& aText) {
        aPanel->ScriviMemo(aText, true);
        aPanel->noteError(aText);
    });
    fServer->setOnException([aPanel](TTcpConnection& aConnection, const QString& aText) {
        const QString text = QStringLiteral("connection from %1: %2").arg(peer(aConnection), aText);
        qWarning("%s: %s", qUtf8Printable(aPanel->InstrumentName()), qUtf8Printable(text));
        aPanel->noteError(text);
    });
    // Until watchConnections() replaces it, the faults wrapper is installed with no callback, so
    // even a panel that never watches connections has its writes pass through the fault profile.
    fServer->setOnConnect(withFaults({}));
    aPanel->watch(fServer);
}

TListener::~TListener() {
    // Ends the handlers, which capture this, while the listener's fields are still alive.
    fServer->deactivate();
}

QString TListener::peerAddress(const TTcpConnection& aConnection) {
    const QHostAddress address = aConnection.peerAddress();
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    return mapped ? QHostAddress(v4).toString() : address.toString();
}

QString TListener::peer(const TTcpConnection& aConnection) {
    return QStringLiteral("%1:%2").arg(peerAddress(aConnection)).arg(aConnection.peerPort());
}

void TListener::serve(TPass aPass) {
    fServer->setOnExecute(
        [this, aPass = std::move(aPass)](TTcpConnection& aConnection) { pass(aConnection, aPass); });
}

void TListener::serve(std::function<void(TTcpConnection&)> aExecute) {
    fServer->setOnExecute([aExecute = std::move(aExecute)](TTcpConnection& aConnection) {
        // The panel's handler waits for room in the UI backlog before every run, just as the
        // built-in pass does.
        waitForUi(aConnection);
        aExecute(aConnection);
    });
}

void TListener::waitForUi(TTcpConnection& aConnection) {
    // Unread bytes stay in the socket, so TCP slows the peer while the UI catches up.
    TUiBacklog::waitForRoom([&aConnection] { return aConnection.stopRequested(); });
}

void TListener::watchConnections(std::function<void(TTcpConnection&)> aConnected,
                                 std::function<void(TTcpConnection&)> aDisconnected) {
    fServer->setOnConnect(withFaults(std::move(aConnected)));
    fServer->setOnDisconnect(std::move(aDisconnected));
}

std::function<void(TTcpConnection&)> TListener::withFaults(std::function<void(TTcpConnection&)> aConnected) {
    return [this, aConnected = std::move(aConnected)](TTcpConnection& aConnection) {
        // One injector per connection keeps its state across that connection's writes; the profile
        // is read again at each write, so a change in the faults box applies from the next write.
        auto injector = std::make_shared<TFaultInjector>(fSettings.hl7Faults);
        aConnection.setWriteStage([this, injector](TTcpConnection& aOn, const QByteArray& aBytes) {
            play(aOn, injector->plan(aBytes, fFaults->profile()));
        });
        // Called after the write stage is set, so anything aConnected writes already goes through
        // the faults.
        if (aConnected) aConnected(aConnection);
    };
}

void TListener::play(TTcpConnection& aConnection, const TFaultPlan& aPlan) {
    // The plan's lines are reported to the panel before any step runs, so the pane shows the fault
    // before its effect.
    for (const auto& [line, bytes] : aPlan.lines())
        fPanel->ScriviFault(line, bytes, peerAddress(aConnection), aConnection.peerPort());
    if (aPlan.inPieces()) aConnection.setNoDelay();
    // Steps run in plan order; a Pause puts its sleep between the writes around it.
    for (const TFaultStep& step : aPlan.steps) {
        switch (step.kind) {
            case TFaultStep::TKind::Write:
                aConnection.writeDirect(step.bytes);
                break;
            case TFaultStep::TKind::Pause:
                aConnection.sleep(step.ms);
                break;
            case TFaultStep::TKind::Close:
                aConnection.disconnect();
                break;
            case TFaultStep::TKind::Reset:
                aConnection.reset();  // ends the handler
        }
    }
}

void TListener::setButtons(QAbstractButton* aStart, QAbstractButton* aStop) {
    fStart = aStart;
    fStop = aStop;
    // Nothing is listening yet, so only start is enabled.
    setButtonStates(true, false);
}

void TListener::enableButtons(bool aEnabled) {
    // Stop is never enabled here: enabled means start only, disabled means neither.
    setButtonStates(aEnabled, false);
}

void TListener::start(const QString& aPortText) {
    const quint16 port = TListenPort::fromText(aPortText, fSettings.fallbackPort);
    const QHostAddress address = TLocalAddress::fromText(fPanel->localAddress());
    // With KeepConnections, connections of an earlier start live on after listening begins anew;
    // only CloseConnections ends them first.
    if (fSettings.stop == TStop::CloseConnections) fServer->deactivate();
    fServer->setLocalAddress(address);
    fServer->listenOn(port);
    // Reached only when listenOn() did not throw, so a failed start leaves the buttons as they
    // were.
    setButtonStates(false, true);
}

void TListener::stop() {
    // KeepConnections stops only accepting: connected peers keep being served after stop().
    if (fSettings.stop == TStop::CloseConnections)
        fServer->deactivate();
    else
        fServer->stopListening();
    setButtonStates(true, false);
}

void TListener::setButtonStates(bool aStart, bool aStop) {
    if (fStart) fStart->setEnabled(aStart);
    if (fStop) fStop->setEnabled(aStop);
}

void TListener::pass(TTcpConnection& aConnection, const TPass& aPass) {
    // An idle connection sleeps on its socket; a message then gets the pass's
    // time to arrive whole, and what came by then is one message.
    waitForUi(aConnection);
    // Waits without limit (-1) for the first byte; false returns with nothing read or reported.
    if (!aConnection.waitForInput(-1)) return;
    // Everything that arrives within waitMs of the first byte is one message: with the default 200
    // ms, bytes arriving 300 ms later are read by the next pass.
    aConnection.sleep(aPass.waitMs);
    const QByteArray lBytes = readWaitingBytes(aConnection);
    if (lBytes.isEmpty()) return;
    const QString lMessage = sevenBit(lBytes);
    // A big message takes a while at each step; the loop's other connections get their turns between.
    TFiber::yieldIfLong();
    // The capture gets the raw bytes while the pane gets the 7-bit text, so a byte above 0x7F
    // stays exact in the capture.
    report(lMessage, true, aPass.log, lBytes, aConnection);
    TFiber::yieldIfLong();
    const std::optional<TReply> lReply = aPass.reply(lMessage);
    TFiber::yieldIfLong();
    // A reply function that returns no reply leaves the message unanswered.
    if (!lReply) return;
    const QByteArray lWire = lReply->wire();
    aConnection.write(lWire);
    // The reply is reported with the bytes as written (CR LF included) and its shown text.
    report(lReply->shown(), false, aPass.log, lWire, aConnection);
}

void TListener::report(const QString& aText, bool aRX, bool aLog, const QByteArray& aBytes,
                       const TTcpConnection& aPeer) {
    fPanel->ScriviMemo(aText, aRX, aBytes, peerAddress(aPeer), aPeer.peerPort());
    // The trace log gets only the text, and only when the pass asks for it.
    if (aLog) fPanel->ScriviLog(aText, aRX);
}
