/*
 * A panel that plays a recording as a device. In the server role it answers a peer's requests with
 * the recorded answers; in the client role it sends the recorded messages itself. Start reads the
 * recording and builds one TReplayConversation per recorded connection. It uses the framing chosen
 * in the panel, or one detected from the recording. It publishes these with the fallback settings
 * through fValues, which serve and answer read instead of the widgets. As a server, fListener
 * hands each connection to serve, which takes conversations in turn by fAccepted and matches each
 * framed request to an exchange. As a client, each conversation gets a TReplayClient over a
 * TClientChannel that is reused from one start to the next.
 */
#include "replay/replay_instrument_frame.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cctype>

#include "core/client_channel.h"
#include "core/ui_backlog.h"
#include "core/widgets.h"
#include "platform/errors.h"
#include "platform/socket_port.h"
#include "platform/tcp_connection.h"
#include "platform/tcp_server.h"
#include "replay/replay_client.h"

namespace {

// These are both the button ids in fRole and the grid columns of the role radios.
constexpr int kServer = 0;
constexpr int kClient = 1;
// It is the framing combo's first entry, so index 0 means the framing is detected.
const char* const kFromRecording = "From the recording";

// Latin-1 maps each byte to one character, so the memo shows every byte, control bytes included.
QString shown(const QByteArray& aBytes) {
    return QString::fromLatin1(aBytes);
}

}  // namespace

// fValues gets its values from readValues, so serve and answer never read the widgets directly.
TReplayInstrumentFrame::TReplayInstrumentFrame(const QString& aName, QWidget* parent)
    : TInstrumentFrame(aName, parent),
      fValues([this] { return readValues(); }),
      fListener(this,
                {.fallbackPort = kDefaultPort, .ipv6 = true, .stop = TListener::TStop::CloseConnections}) {
    setPicture(QStringLiteral(":/pictures/replay.svg"));

    // Two columns, so the panel shows whole on a small screen.
    QWidget* area = body();
    lRecording = label(area, "lRecording", QStringLiteral("Recording"), 16, 16);
    eRecording =
        make<QLineEdit>(area, "eRecording", QRect(150, 12, 300, 24), QStringLiteral("recording.jsonl"));
    bRecording =
        fileButton(area, "bRecording", eRecording, TFileDialogKind::Open, QStringLiteral("Recording"),
                   QStringLiteral("Recordings (*.jsonl);;All files (*)"));

    rgRole = named(new QGroupBox(QStringLiteral("Role of the device"), area), "rgRole");
    rgRole->setGeometry(16, 40, 260, 48);
    fRole = new QButtonGroup(rgRole);
    auto* roles = new QGridLayout(rgRole);
    roles->setContentsMargins(8, 4, 8, 4);
    for (const int id : {kServer, kClient}) {
        auto* radio =
            new QRadioButton(id == kServer ? QStringLiteral("Server") : QStringLiteral("Client"), rgRole);
        fRole->addButton(radio, id);
        roles->addWidget(radio, 0, id);
    }
    // With no choice made, the device plays the server.
    fRole->button(kServer)->setChecked(true);
    lSpeed = label(area, "lSpeed", QStringLiteral("Speed"), 300, 46);
    eSpeed = make<QLineEdit>(area, "eSpeed", QRect(360, 42, 60, 24), QStringLiteral("1"));
    cbLoop = make<QCheckBox>(area, "cbLoop", at(440, 44), QStringLiteral("Loop"));
    lFraming = label(area, "lFraming", QStringLiteral("Framing"), 300, 72);
    cbFraming = make<QComboBox>(area, "cbFraming", QRect(360, 68, 190, 24));
    cbFraming->addItem(QLatin1String(kFromRecording));
    cbFraming->addItems(TReplayFraming::names());

    lPort = label(area, "lPort", QStringLiteral("Listen on port"), 16, 100);
    ePort = make<QLineEdit>(area, "ePort", QRect(150, 96, 90, 24), QString::number(kDefaultPort));
    // Where the server role listens and the client role connects from.
    addLocalAddress(area, {260, 100}, QRect(320, 96, 150, 24));
    lPeerAddress = label(area, "lPeerAddress", QStringLiteral("Peer address"), 16, 128);
    ePeerAddress =
        make<QLineEdit>(area, "ePeerAddress", QRect(150, 124, 200, 24), QStringLiteral("127.0.0.1"));
    lPeerPort = label(area, "lPeerPort", QStringLiteral("Peer port"), 370, 128);
    ePeerPort = make<QLineEdit>(area, "ePeerPort", QRect(450, 124, 90, 24), QStringLiteral("7500"));

    lFallback = label(area, "lFallback", QStringLiteral("No recorded answer"), 16, 156);
    cbFallback = make<QComboBox>(area, "cbFallback", QRect(150, 152, 140, 24));
    cbFallback->addItems(
        {QStringLiteral("Silence"), QStringLiteral("Close"), QStringLiteral("Fixed answer")});
    lFixedAnswer = label(area, "lFixedAnswer", QStringLiteral("Fixed answer"), 300, 156);
    eFixedAnswer = make<QLineEdit>(area, "eFixedAnswer", QRect(380, 152, 250, 24), QString());

    // Beside the recording they play.
    bStart = make<QPushButton>(area, "bStart", QRect(496, 10, 90, 27), QStringLiteral("Start"));
    bStop = make<QPushButton>(area, "bStop", QRect(592, 10, 90, 27), QStringLiteral("Stop"));
    bStop->setEnabled(false);

    fValues.watch(this, {cbFallback, eFixedAnswer});
    fListener.serve([this](TTcpConnection& aConnection) { serve(aConnection); });
    // The client role leaves the listener out of use: it claims no port.
    inUseWhile(fListener.server(), [this] { return serverRole(); });
    // Whether the listener claims its port depends on the role, so shared ports are checked again
    // at each toggle.
    connect(fRole, &QButtonGroup::idToggled, this, [this] {
        showRole();
        recheckSharedPorts();
    });

    onEvent(bStart, &QPushButton::clicked, [this] { bStartClick(); });
    onEvent(bStop, &QPushButton::clicked, [this] { bStopClick(); });
}

TReplayInstrumentFrame::~TReplayInstrumentFrame() {
    stopClients();
}

TReplayInstrumentFrame::TValues TReplayInstrumentFrame::readValues() const {
    TValues values;
    values.conversations = fConversations;
    // The combo index becomes the TFallback directly, so the items must follow its order. With
    // nothing selected, -1 becomes 0, the first item.
    values.fallback = TFallback(std::max(0, cbFallback->currentIndex()));
    values.fixedAnswer = unescape(eFixedAnswer->text());
    values.framing = fFraming;
    return values;
}

void TReplayInstrumentFrame::showRole() {
    // What only a listener uses is out of reach in the client role.
    for (QWidget* serverOnly :
         std::initializer_list<QWidget*>{lPort, ePort, lFallback, cbFallback, lFixedAnswer, eFixedAnswer})
        serverOnly->setEnabled(serverRole());
}

bool TReplayInstrumentFrame::serverRole() const {
    // Anything but the client button, even none checked, counts as the server role.
    return fRole->checkedId() != kClient;
}

QList<TReplayClient*> TReplayInstrumentFrame::clients() const {
    return fClients;
}

// It accepts \r, \n, \t and \xHH with two hex digits, and any other escaped character stands for
// itself, so "\\\\" gives one backslash. A lone backslash at the end is kept. For example "A\\x42"
// gives "AB". The text is taken as Latin-1 first.
QByteArray TReplayInstrumentFrame::unescape(const QString& aText) {
    const QByteArray text = aText.toLatin1();
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c != '\\' || i + 1 >= text.size()) {
            bytes.append(c);
            continue;
        }
        const char next = text.at(++i);
        if (next == 'r')
            bytes.append('\r');
        else if (next == 'n')
            bytes.append('\n');
        else if (next == 't')
            bytes.append('\t');
        else if (next == 'x' && i + 2 < text.size() && std::isxdigit(quint8(text.at(i + 1))) &&
                 std::isxdigit(quint8(text.at(i + 2)))) {
            bytes.append(QByteArray::fromHex(text.mid(i + 1, 2)));
            i += 2;
        } else {
            bytes.append(next);
        }
    }
    return bytes;
}

TFraming TReplayInstrumentFrame::framingFor(const QList<TRecordingEvent>& aEvents) const {
    // With index 0, or with nothing selected, the framing is detected from the given events.
    if (cbFraming->currentIndex() <= 0) return TReplayFraming::detect(aEvents);
    return TReplayFraming::fromName(cbFraming->currentText());
}

void TReplayInstrumentFrame::bStartClick() {
    const QString path = eRecording->text().trimmed();
    TRecording recording;
    // I/O errors pass up unchanged, and other errors get the file's path in front.
    try {
        recording = TRecording::read(path);
    } catch (const TIOError&) {
        throw;
    } catch (const TError& error) {
        throw TError(QStringLiteral("recording %1, %2").arg(path, error.text()));
    }
    // Started, it would answer nothing and send nothing, as if the file were fine.
    if (recording.events.isEmpty()) throw TError(QStringLiteral("recording %1 holds no events").arg(path));
    bStopClick();
    const TRecordingSide device = serverRole() ? TRecordingSide::Server : TRecordingSide::Client;
    const TRecordingSide peer = serverRole() ? TRecordingSide::Client : TRecordingSide::Server;
    QList<TRecordingEvent> peerEvents;
    for (const TRecordingEvent& event : recording.events)
        if (event.side == (serverRole() ? peer : device)) peerEvents << event;
    const TFraming framing = framingFor(peerEvents);
    // Held through a shared pointer, so values already taken by a connection stay valid when a new
    // start replaces them.
    auto conversations = std::make_shared<QList<TReplayConversation>>();
    for (const QList<TRecordingEvent>& events : recording.conversations())
        conversations->append(TReplayConversation(events, device, framing));
    fConversations = conversations;
    fFraming = framing;
    // The first connection after a start plays the first conversation again.
    fAccepted = 0;
    // Refreshed before the listener starts, so the first connection already sees the new
    // conversations and framing.
    fValues.refresh();
    if (serverRole()) {
        fListener.start(ePort->text());
    } else {
        startClients(recording);
    }
    bStart->setEnabled(false);
    bStop->setEnabled(true);
}

void TReplayInstrumentFrame::bStopClick() {
    fListener.stop();
    stopClients();
    bStart->setEnabled(true);
    bStop->setEnabled(false);
}

void TReplayInstrumentFrame::startDevice() {
    setEnabledTick(true);
    bStart->click();
}

void TReplayInstrumentFrame::stopDevice() {
    bStop->click();
    setEnabledTick(false);
}

void TReplayInstrumentFrame::startClients(const TRecording&) {
    bool ok = false;
    // A speed that is not a number, is zero or is negative is refused before any client is made.
    const double speed = eSpeed->text().trimmed().toDouble(&ok);
    if (!ok || speed <= 0) throw TError(QStringLiteral("\"%1\" is no speed").arg(eSpeed->text()));
    for (const TReplayConversation& conversation : *fConversations) {
        // Channels stay from one start to the next, so the status line keeps one entry each.
        if (fClients.size() == fChannels.size())
            fChannels << new TClientChannel(
                [this] { return ePeerAddress->text(); }, [this] { return ePeerPort->text(); },
                [this](const QString& aMessage, bool aRX, const QByteArray& aBytes, const QString& aAddress,
                       quint16 aPort) { ScriviMemo(aMessage, aRX, aBytes, aAddress, aPort); },
                this);
        TClientChannel* channel = fChannels.at(fClients.size());
        auto* client = new TReplayClient(channel, conversation.steps(speed), conversation.peerSpeaksFirst(),
                                         cbLoop->isChecked(), this);
        // The callback holds the client pointer, which stopClients clears before the client is
        // deleted.
        channel->setOnReceived([client](const QString&) { client->answered(); });
        connect(client, &TReplayClient::noAnswer, this, [this] {
            ScriviMemo(QStringLiteral("no answer within %1 ms").arg(TReplayClient::kAnswerTimeoutMs), true);
        });
        fClients << client;
    }
    // Every client is built before any of them starts.
    for (TReplayClient* client : fClients) client->start();
}

void TReplayInstrumentFrame::stopClients() {
    // fClients is emptied first. stop() halts each client's timer, so no tick runs before
    // deleteLater takes effect.
    for (TReplayClient* client : std::exchange(fClients, {})) {
        client->stop();
        client->deleteLater();
    }
    for (TClientChannel* channel : fChannels) {
        channel->setOnReceived({});
        // The channels stay for the next start, but their ports close, so a client-role start
        // connects again.
        channel->port().close();
    }
}

void TReplayInstrumentFrame::send(TTcpConnection& aConnection, const QByteArray& aBytes) {
    aConnection.write(aBytes);
    ScriviMemo(shown(aBytes), false, aBytes, TListener::peerAddress(aConnection), aConnection.peerPort());
}

void TReplayInstrumentFrame::serve(TTcpConnection& aConnection) {
    const TValues values = fValues.get();
    // Before any start, or with no conversations, the connection is closed at once.
    if (!values.conversations || values.conversations->isEmpty()) {
        aConnection.disconnect();
        return;
    }
    // Each connection plays a recorded connection from its start, the next one for the next.
    const int number = fAccepted++;
    const TReplayConversation& conversation =
        values.conversations->at(number % int(values.conversations->size()));
    // The splitter holds at most what one read may bring before an unfinished message is flushed.
    TFrameSplitter splitter(values.framing, TTcpConnection::readLimit());
    // The device's opening goes out before anything is read, each part after its recorded gap.
    for (const TReplayAnswer& answer : conversation.opening()) {
        aConnection.sleep(answer.gapMs);
        send(aConnection, answer.bytes);
    }
    // This is where the next request's search begins; each connection has its own cursor.
    int cursor = 0;
    while (aConnection.connected() && !aConnection.stopRequested()) {
        TUiBacklog::waitForRoom([&aConnection] { return aConnection.stopRequested(); });
        // A wait of -1 has no timeout. A false result goes back to check the loop condition.
        if (!aConnection.waitForInput(-1)) continue;
        const QByteArray read = aConnection.readWaitingBytes();
        const QList<QByteArray> requests = splitter.add(read);
        if (!splitter.dropped().isEmpty())
            ScriviMemo(QStringLiteral("dropped between frames: ") + shown(splitter.dropped()), true, {},
                       TListener::peerAddress(aConnection), aConnection.peerPort());
        for (const QByteArray& request : requests) {
            ScriviMemo(shown(request), true, request, TListener::peerAddress(aConnection),
                       aConnection.peerPort());
            // fValues is taken again for each request, not the copy taken at connect, so the
            // fallback in use may differ from the one at connect.
            answer(aConnection, fValues.get(), conversation, request, cursor);
        }
    }
}

void TReplayInstrumentFrame::answer(TTcpConnection& aConnection, const TValues& aValues,
                                    const TReplayConversation& aConversation, const QByteArray& aRequest,
                                    int& aCursor) {
    const int index = aConversation.match(aRequest, aCursor);
    if (index < 0) {
        ScriviMemo(QStringLiteral("no recorded answer"), true, {}, TListener::peerAddress(aConnection),
                   aConnection.peerPort());
        // After a fallback the cursor stays put, so the next request is looked for from the same
        // place.
        switch (aValues.fallback) {
            case TFallback::Silence:
                return;
            case TFallback::Close:
                aConnection.disconnect();
                return;
            case TFallback::FixedAnswer:
                if (!aValues.fixedAnswer.isEmpty()) send(aConnection, aValues.fixedAnswer);
                return;
        }
    }
    // A repeated identical request gets the exchange after this one next time.
    aCursor = index + 1;
    const QByteArray controlId = TReplayConversation::controlId(aRequest);
    // An exchange without recorded answers sends nothing back.
    for (const TReplayAnswer& recorded : aConversation.exchanges().at(index).answers) {
        aConnection.sleep(recorded.gapMs);
        send(aConnection, TReplayConversation::acknowledging(recorded.bytes, controlId));
    }
}
