/*
 * Relays each connection the listener accepts to a target address and port, showing every read and
 * writing it to a recording. bOpenPortClick makes a fresh TRecordingWriter, stops the earlier
 * connections and starts the listener. Each accepted connection then runs relay on its own: it
 * reads target and writer from fValues once, connects upstream, and loops. Client reads pass
 * through the panel's fault plan to the target, and target reads go back to the client. Both
 * directions are recorded by record under a connection number counted per recording, and a
 * half-close or reset on one side is passed on to the other.
 */
#include "replay/recorder_instrument_frame.h"

#include <functional>

#include <QLineEdit>
#include <QPushButton>

#include "core/fault_injector.h"
#include "core/faults_box.h"
#include "core/ui_backlog.h"
#include "core/widgets.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/host_lookup.h"
#include "platform/native_socket.h"
#include "platform/tcp_connection.h"

namespace {

// One read from the target at most; a long answer goes on in the next.
constexpr qsizetype kChunk = 64 * 1024;
// How often a wait on the target alone looks whether the connection is to stop.
constexpr int kStopCheckMs = 200;

// Parses the port field after trimming. Anything toUInt rejects, 0, or a value above 65535 throws
// TSocketError naming the text: " 502 " gives 502, while "70000" or "-1" throws.
quint16 targetPort(const QString& aText) {
    bool ok = false;
    const uint port = aText.trimmed().toUInt(&ok);
    if (!ok || port == 0 || port > 65535)
        throw TSocketError(QStringLiteral("\"%1\" is no target port").arg(aText));
    return quint16(port);
}

// The upstream socket of one relayed connection, closed with it.
class TUpstream {
public:
    // Takes the descriptor from TNativeSocket::connectTo and closes it in the destructor, so every
    // way out of relay closes the upstream socket. Copying is deleted so the descriptor is closed
    // once only.
    explicit TUpstream(int aDescriptor) : fDescriptor(aDescriptor) {}
    ~TUpstream() { TNativeSocket::close(fDescriptor); }
    TUpstream(const TUpstream&) = delete;
    TUpstream& operator=(const TUpstream&) = delete;
    int descriptor() const { return fDescriptor; }

    // False when the target is gone, or when stopped says so while the target reads
    // nothing: a target that never reads must not hold a stop.
    bool sendAll(const QByteArray& aBytes, const std::function<bool()>& stopped) const {
        // Sends until all of aBytes has gone. Done advances done by the count sent, so 10 bytes
        // taken as 4 then 6 is two rounds. WouldBlock asks stopped before waiting up to
        // kStopCheckMs for room, and any other result gives false.
        qsizetype done = 0;
        while (done < aBytes.size()) {
            qsizetype count = 0;
            switch (
                TNativeSocket::send(fDescriptor, aBytes.constData() + done, aBytes.size() - done, count)) {
                case TNativeSocket::TResult::Done:
                    done += count;
                    break;
                case TNativeSocket::TResult::WouldBlock:
                    if (stopped()) return false;
                    TNativeSocket::waitFor(fDescriptor, true, kStopCheckMs);
                    break;
                default:
                    return false;
            }
        }
        return true;
    }

private:
    int fDescriptor;
};

}  // namespace

// fValues re-reads target address, target port and writer through readValues. The listener has
// kDefaultPort as its fallback, listens on IPv6 too and closes the connections when stopped.
TRecorderInstrumentFrame::TRecorderInstrumentFrame(const QString& aName, QWidget* parent)
    : TInstrumentFrame(aName, parent),
      fValues([this] { return readValues(); }),
      fListener(this,
                {.fallbackPort = kDefaultPort, .ipv6 = true, .stop = TListener::TStop::CloseConnections}) {
    setPicture(QStringLiteral(":/pictures/recorder.svg"));

    lPort = label(body(), "lPort", QStringLiteral("Listen on port"), 16, 16);
    ePort = make<QLineEdit>(body(), "ePort", QRect(150, 12, 90, 24), QString::number(kDefaultPort));
    addLocalAddress(body(), {260, 16}, QRect(320, 12, 150, 24));
    lTargetAddress = label(body(), "lTargetAddress", QStringLiteral("Target address"), 16, 46);
    eTargetAddress =
        make<QLineEdit>(body(), "eTargetAddress", QRect(150, 42, 200, 24), QStringLiteral("127.0.0.1"));
    lTargetPort = label(body(), "lTargetPort", QStringLiteral("Target port"), 370, 46);
    eTargetPort = make<QLineEdit>(body(), "eTargetPort", QRect(450, 42, 90, 24), QStringLiteral("5020"));
    lRecording = label(body(), "lRecording", QStringLiteral("Recording"), 16, 76);
    eRecording =
        make<QLineEdit>(body(), "eRecording", QRect(150, 72, 400, 24), QStringLiteral("recording.jsonl"));
    bRecording =
        fileButton(body(), "bRecording", eRecording, TFileDialogKind::Save, QStringLiteral("Recording"),
                   QStringLiteral("Recordings (*.jsonl);;All files (*)"));
    bOpenPort = make<QPushButton>(body(), "bOpenPort", QRect(150, 106, 90, 27), QStringLiteral("Open port"));
    bClosePort =
        make<QPushButton>(body(), "bClosePort", QRect(250, 106, 90, 27), QStringLiteral("Close port"));

    fValues.watch(this, {eTargetAddress, eTargetPort});
    fListener.setButtons(bOpenPort, bClosePort);
    // Each accepted connection is handed to relay, which runs its whole life from connect to
    // disconnect.
    fListener.serve([this](TTcpConnection& aConnection) { relay(aConnection); });

    // Made with the listener; connection threads only read its profile.
    fFaults = faults();
    onEvent(bOpenPort, &QPushButton::clicked, [this] { bOpenPortClick(); });
    onEvent(bClosePort, &QPushButton::clicked, [this] { bClosePortClick(); });
}

TRecorderInstrumentFrame::TValues TRecorderInstrumentFrame::readValues() const {
    return {eTargetAddress->text(), eTargetPort->text(), fWriter};
}

void TRecorderInstrumentFrame::bOpenPortClick() {
    // The writer is made before anything is stopped, so when the file cannot be opened the
    // TIOError leaves the listener and the running recording as they were. After that,
    // fConnections restarts so the new recording numbers its connections from 1, and refresh lets
    // later connections pick up the new writer through readValues.
    auto writer = std::make_shared<TRecordingWriter>(eRecording->text().trimmed());
    // Connections of an earlier recording end before the new one starts.
    fListener.stop();
    fWriter = std::move(writer);
    fConnections = 0;
    fValues.refresh();
    fListener.start(ePort->text());
}

// Enables the tick, then opens the port through the button's own click handler; stopDevice does
// the same steps in reverse order.
void TRecorderInstrumentFrame::startDevice() {
    setEnabledTick(true);
    bOpenPort->click();
}

void TRecorderInstrumentFrame::stopDevice() {
    bClosePort->click();
    setEnabledTick(false);
}

// Stops first, so relays end before the panel drops its writer. Each relay also holds its own
// shared_ptr copy of the writer in its TValues, so the file stays open until the last of them is
// gone.
void TRecorderInstrumentFrame::bClosePortClick() {
    fListener.stop();
    fWriter.reset();
    fValues.refresh();
}

// Shows the bytes as Latin-1 text headed by side and connection number, such as "client #3: ".
// When the values carry a writer, it then appends an event stamped with TClock::now() and this
// panel's object name; the writer assigns the sequence number.
void TRecorderInstrumentFrame::record(const TValues& aValues, int aConnection, TRecordingSide aSide,
                                      const QByteArray& aBytes, const QString& aPeerAddress,
                                      quint16 aPeerPort) {
    ScriviMemo(QStringLiteral("%1 #%2: ").arg(TRecordingEvent::sideName(aSide)).arg(aConnection) +
                   QString::fromLatin1(aBytes),
               aSide == TRecordingSide::Client, aBytes, aPeerAddress, aPeerPort);
    if (aValues.writer)
        aValues.writer->add({.time = TClock::now(),
                             .panel = objectName(),
                             .connection = aConnection,
                             .side = aSide,
                             .peerAddress = aPeerAddress,
                             .peerPort = aPeerPort,
                             .bytes = aBytes});
}

void TRecorderInstrumentFrame::relay(TTcpConnection& aConnection) {
    // The values are read once per connection, so a target edited while this relay runs applies
    // only to connections accepted afterwards.
    const TValues values = fValues.get();
    // Incrementing the atomic gives each connection its own number: 1 for the first connection
    // after bOpenPortClick resets the counter.
    const int number = ++fConnections;
    const QString clientAddress = TListener::peerAddress(aConnection);
    const quint16 clientPort = aConnection.peerPort();
    // Declared outside the try so the upstream outlives it and stays open for the relay loop.
    std::unique_ptr<TUpstream> upstream;
    QString serverAddress;
    quint16 serverPort = 0;
    try {
        // Lookup, port parsing and connecting share one try. Any TError is shown against the
        // connection number and reported, and the client is dropped with no upstream. The port is
        // parsed only after the name resolves, so a bad port is shown after the lookup wait.
        const QHostAddress address =
            THostLookup::first(values.targetAddress, [&aConnection] { return aConnection.stopRequested(); });
        // Stopped while the name was looked up.
        if (address.isNull()) {
            aConnection.disconnect();
            return;
        }
        serverPort = targetPort(values.targetPort);
        serverAddress = address.toString();
        upstream =
            std::make_unique<TUpstream>(TNativeSocket::connectTo(address, serverPort, kConnectTimeoutMs));
    } catch (const TError& error) {
        ScriviMemo(QStringLiteral("client #%1: %2").arg(number).arg(error.text()), true);
        reportError(error.text());
        aConnection.disconnect();
        return;
    }

    // What goes to the target passes the panel's faults too, on an injector of its own.
    TFaultInjector injector(false);
    // False when a fault ends the relayed connection, on both sides.
    const auto forward = [&](const QByteArray& aBytes) {
        // Plans the client's bytes against the current fault profile, shows each planned line,
        // then carries out the steps in order. Write sends through sendAll and resets the client
        // when the target is gone or a stop cuts the send. Pause sleeps on the connection. Close
        // returns false, so the loop breaks and the client is disconnected. Reset makes the
        // upstream close with a reset before resetting the client.
        const TFaultPlan plan = injector.plan(aBytes, fFaults->profile());
        for (const auto& [line, bytes] : plan.lines()) ScriviFault(line, bytes, serverAddress, serverPort);
        for (const TFaultStep& step : plan.steps) {
            switch (step.kind) {
                case TFaultStep::TKind::Write:
                    if (!upstream->sendAll(step.bytes,
                                           [&aConnection] { return aConnection.stopRequested(); }))
                        aConnection.reset();
                    break;
                case TFaultStep::TKind::Pause:
                    aConnection.sleep(step.ms);
                    break;
                case TFaultStep::TKind::Close:
                    return false;
                case TFaultStep::TKind::Reset:
                    TNativeSocket::resetOnClose(upstream->descriptor());
                    aConnection.reset();  // ends the handler
            }
        }
        return true;
    };

    // Each side's flag falls as that side ends. The loop runs while either side is open and no
    // stop has been asked.
    bool clientOpen = true;
    bool serverOpen = true;
    while (!aConnection.stopRequested() && (clientOpen || serverOpen)) {
        // Waits in TUiBacklog::waitForRoom before every round; the stop predicate lets a stop cut
        // that wait short rather than be held there.
        TUiBacklog::waitForRoom([&aConnection] { return aConnection.stopRequested(); });
        int ready = 0;
        // ready is a mask: 1 for the client, 2 for the target. With only the client open, a client
        // no longer connected also counts as ready, so the empty read below sees it and clears
        // clientOpen. The whole (a || b) is the condition of the ?: expression.
        if (clientOpen && serverOpen)
            ready = aConnection.waitForInputOr(upstream->descriptor());
        else if (clientOpen)
            ready = aConnection.waitForInput(-1) || !aConnection.connected() ? 1 : 0;
        else
            // The client half-closed: only the target speaks; a stop is seen within the wait.
            ready = TNativeSocket::waitFor(upstream->descriptor(), false, kStopCheckMs) ? 2 : 0;

        // An empty read from a client that is gone marks its end. A reset is passed on as a reset
        // of the upstream and the relay returns at once. Otherwise the target gets a half-close
        // and may still answer.
        if (ready & 1) {
            const QByteArray bytes = aConnection.readWaitingBytes();
            if (!bytes.isEmpty()) {
                record(values, number, TRecordingSide::Client, bytes, clientAddress, clientPort);
                // A target that has only stopped sending may still read.
                if (!forward(bytes)) break;
            } else if (!aConnection.connected()) {
                clientOpen = false;
                if (aConnection.inputReset()) {
                    TNativeSocket::resetOnClose(upstream->descriptor());
                    return;
                }
                TNativeSocket::shutdownSending(upstream->descriptor());
            }
        }
        // Reads at most kChunk bytes into a buffer on the stack. Done is recorded and written back
        // to the client, and WouldBlock is a wake-up with nothing to read. Ended half-closes the
        // client's sending side while the client may still talk, and Broken resets the client.
        if (ready & 2) {
            char chunk[kChunk];
            qsizetype count = 0;
            switch (TNativeSocket::receive(upstream->descriptor(), chunk, kChunk, count)) {
                case TNativeSocket::TResult::Done: {
                    const QByteArray bytes(chunk, count);
                    record(values, number, TRecordingSide::Server, bytes, serverAddress, serverPort);
                    // Through the panel's faults, as every listener's writes.
                    aConnection.write(bytes);
                    break;
                }
                case TNativeSocket::TResult::WouldBlock:
                    break;
                case TNativeSocket::TResult::Ended:
                    serverOpen = false;
                    aConnection.closeSending();
                    break;
                case TNativeSocket::TResult::Broken:
                    aConnection.reset();  // ends the handler
            }
        }
    }
    // Both sides have ended: the connection ends with the handler.
    aConnection.disconnect();
}
