/*
 * Builds a panel that works in one of two modes, with all its controls in the header. In server
 * mode a listener accepts connections and feeds each received byte to a packet parser driven by
 * the key and the settings lists; every packet the parser completes is logged and shown with its
 * raw bytes. In client mode each send opens a new connection and writes one packet, taken from a
 * canned action line or from the next packet line of a trace file. The connection is then closed,
 * or handed to a fault player when a fault profile is set, and a timer can repeat the send. The
 * radio buttons swap the visible half, and arrange puts the status bar below it.
 */
#include "devices/cozy_baby_instrument_frame.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <limits>
#include <memory>
#include <utility>

#include "core/fault_player.h"
#include "core/faults_box.h"
#include "core/widgets.h"
#include "devices/cozy_baby_key_setting.h"
#include "devices/cozy_baby_log.h"
#include "devices/cozy_baby_packet_parser.h"
#include "devices/cozy_baby_port.h"
#include "devices/cozy_baby_replay.h"
#include "platform/app_context.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/error_reporter.h"
#include "platform/tcp_client.h"
#include "platform/tcp_connection.h"
#include "platform/tcp_server.h"

namespace {

// The actions stand beside the server or client half rather than under it, so the panel
// shows whole on a small screen.
constexpr int kHalfTop = 146;
constexpr int kServerPanelWidth = 725;
constexpr int kServerPanelHeight = 182;
constexpr int kClientPanelHeight = 90;
constexpr int kActionsWidth = 380;
constexpr int kActionsHeight = 178;
constexpr int kStatusHeight = 22;
constexpr int kGap = 8;
// The parts add up to 8 + 725 + 8 + 380 + 8 + 4 = 1133 pixels.
constexpr int kPanelWidth = kGap + kServerPanelWidth + kGap + kActionsWidth + kGap + 4;
constexpr int kActionColumns = 2;
// Eleven captions in two columns of six: items 0 to 5 fill column 0 and items 6 to 10 fill column
// 1.
constexpr int kActionRows = 6;
// Milliseconds tcpServerExecute waits after the first input before it reads.
constexpr int kPassWait = 200;
// Above the largest packet a two-byte length allows; bounds what one capture entry holds.
constexpr qsizetype kMaxPacketBytes = 128 * 1024;
// Auto seconds uses this when the Sec box holds no number.
constexpr int kDefaultSeconds = 5;

// A caption's position is its action id, and item n sends line n of the canned action file.
const QStringList kActionCaptions = {
    QStringLiteral("Echo Gateway"),
    QStringLiteral("Echo Coordinator"),
    QStringLiteral("Echo Tobrin CBaby"),
    QStringLiteral("Echo Quessel CBaby"),
    QStringLiteral("Alarm Moviment Tobrin"),
    QStringLiteral("Alarm Moviment Quessel"),
    QStringLiteral("Connessione Holbrek "),
    QStringLiteral("Connessione Velmorax "),
    QStringLiteral("Disconness. Holbrek"),
    QStringLiteral("Disconness. Velmorax"),
    QStringLiteral("Alarm ECG"),
};

// These lists are not editable, unlike those editableList makes; all stand at y 66 in 130-wide
// columns.
QComboBox* combo(QWidget* parent, const char* name, const QStringList& items, int current, int x) {
    auto* box = make<QComboBox>(parent, name, QRect(x, 66, 130, 24));
    box->addItems(items);
    box->setCurrentIndex(current);
    return box;
}

// A validator rejects any edit that would leave the whole text outside the pattern; both patterns
// here end in *, so an empty text is still accepted.
QValidator* accepting(QObject* parent, const QString& pattern) {
    return new QRegularExpressionValidator(QRegularExpression(pattern), parent);
}

}  // namespace

TCozyBabyInstrumentFrame::TCozyBabyInstrumentFrame(const QString& aName, QWidget* parent)
    : TInstrumentFrame(aName, parent),
      fSettings([this] { return readSettings(); }),
      fListener(this, {.fallbackPort = TCozyBabyPort::kDefaultPort,
                       .ipv6 = true,
                       .stop = TListener::TStop::CloseConnections}) {
    setPicture(QStringLiteral(":/pictures/cozy_baby.svg"));
    // Only the width is fixed here; arrange sets the header's height.
    resize(kPanelWidth, height());
    // With the body hidden for good, the header stays at the top instead of floating mid-panel.
    pMain->layout()->setAlignment(pHeader, Qt::AlignTop);

    rbServer = make<QRadioButton>(pHeader, "rbServer", at(280, 16), QStringLiteral("SERVER"));
    rbClient = make<QRadioButton>(pHeader, "rbClient", at(380, 16), QStringLiteral("CLIENT"));
    // Client mode is checked at start, matching the hidden server half below.
    rbClient->setChecked(true);
    Label2 = label(pHeader, "Label2", QStringLiteral("Port"), 280, 54);
    ePort = make<QLineEdit>(pHeader, "ePort", QRect(330, 50, 90, 24), QStringLiteral("4567"));
    ePort->setValidator(accepting(ePort, QStringLiteral("[0-9]*")));
    addLocalAddress(pHeader, {436, 54}, QRect(490, 50, 130, 24));
    ButtonOpen =
        make<QPushButton>(pHeader, "ButtonOpen", QRect(280, 88, 100, 28), QStringLiteral("Open port"));
    ButtonClose =
        make<QPushButton>(pHeader, "ButtonClose", QRect(388, 88, 100, 28), QStringLiteral("Close Port"));
    ButtonClose->setEnabled(false);
    // pStatus gets no geometry of its own here; arrange places it under the visible half.
    pStatus = make<QLabel>(pHeader, "pStatus", QRect());
    pStatus->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pStatus->setIndent(4);

    buildServerPanel();
    buildClientPanel();
    buildActions();

    // The memos are made but kept hidden; MemoMessage still receives the trace text in
    // Button2Click.
    MemoMessage = make<QPlainTextEdit>(pHeader, "MemoMessage", QRect());
    MemoMessage->hide();
    Button1 = make<QPushButton>(pHeader, "Button1", QRect(), QStringLiteral("Clear Message"));
    Button1->hide();
    TimerSec = new QTimer(this);
    TimerSec->setObjectName(QStringLiteral("TimerSec"));

    fListener.setButtons(ButtonOpen, ButtonClose);
    // Each accepted connection runs tcpServerExecute, and its errors are reported together with
    // the peer's address.
    fListener.serve([this](TTcpConnection& aConnection) { tcpServerExecute(aConnection); });
    fListener.server()->setOnException([this](TTcpConnection& aConnection, const QString& text) {
        reportError(QStringLiteral("%1 (connection from %2)").arg(text, TListener::peer(aConnection)));
    });

    // Each mode tells its own state: the listener in SERVER mode, the packets in CLIENT mode.
    inUseWhile(fListener.server(), [this] { return rbServer->isChecked(); });
    connect(rbServer, &QRadioButton::toggled, this, [this] { recheckSharedPorts(); });
    watch([this] { return rbClient->isChecked() ? clientStatus() : QString(); });

    // Client mode at start: the listener's controls belong to server mode.
    pServer->hide();
    ButtonOpen->hide();
    ButtonClose->hide();
    cbEnabled->hide();
    // Called after the server controls are hidden, so the status bar sits below the client half.
    arrange();

    onEvent(rbServer, &QRadioButton::clicked, [this] { rbServerClick(); });
    onEvent(rbClient, &QRadioButton::clicked, [this] { rbClientClick(); });
    onEvent(ButtonOpen, &QPushButton::clicked, [this] { ButtonOpenClick(); });
    onEvent(ButtonClose, &QPushButton::clicked, [this] { ButtonCloseClick(); });
    onEvent(ButtonInsert, &QPushButton::clicked, [this] { ButtonInsertClick(); });
    onEvent(Button2, &QPushButton::clicked, [this] { Button2Click(); });
    onEvent(edtSec, &QCheckBox::clicked, [this] { edtSecClick(); });
    // Clicking any action item sends its packet at once.
    onEvent(fActionItems, &QButtonGroup::idClicked, [this] { rbActionsClick(); });
    onEvent(TimerSec, &QTimer::timeout, [this] { TimerSecTimer(); });
    // The indicator keeps its start text until the key is edited or the port opened.
    onEvent(Key, &QLineEdit::textChanged, [this] { KeyChange(); });

    // The watched controls are those readSettings reads, which are the ones the parser's settings
    // come from; the output format list is not among them.
    fSettings.watch(this, {ComboBoxLength, ComboBoxAType, ComboBoxPadding, ComboBoxUnicode, CheckBoxNULL,
                           CheckBoxFCZero, CheckBoxOrient, Key});
}

void TCozyBabyInstrumentFrame::buildServerPanel() {
    pServer = make<QFrame>(pHeader, "pServer", QRect(kGap, kHalfTop, kServerPanelWidth, kServerPanelHeight));
    pServer->setFrameShape(QFrame::StyledPanel);

    Label1 = label(pServer, "Label1", QStringLiteral("Key"), 12, 16);
    // The box starts with the key that TCozyBabyKeySetting holds.
    Key = make<QLineEdit>(pServer, "Key", QRect(50, 12, 350, 24), TCozyBabyKeySetting::key());
    // Shown while it is edited, masked otherwise.
    Key->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    Label8 = label(pServer, "Label8", QStringLiteral("(0/32)"), 410, 16);
    // The minimum width keeps a longer count such as (128/128) from being clipped.
    Label8->setMinimumWidth(80);

    label(pServer, "Label3", QStringLiteral("Key Length"), 12, 46);
    label(pServer, "Label4", QStringLiteral("AType"), 152, 46);
    label(pServer, "Label5", QStringLiteral("Padding"), 292, 46);
    label(pServer, "Label6", QStringLiteral("Unicode"), 432, 46);
    label(pServer, "Label7", QStringLiteral("Output format"), 572, 46);
    // The starting selections are kl256, atCBC, NoPadding, No Unicode and, in the output list,
    // Raw.
    ComboBoxLength = combo(pServer, "ComboBoxLength", {"kl128", "kl192", "kl256", ""}, 2, 12);
    ComboBoxAType = combo(pServer, "ComboBoxAType", {"atCBC", "atCTR", "atECB", "atOFB"}, 0, 152);
    ComboBoxPadding = combo(pServer, "ComboBoxPadding", {"NoPadding", "PKCS7"}, 0, 292);
    ComboBoxUnicode = combo(pServer, "ComboBoxUnicode", {"Yes Unicode", "No Unicode"}, 1, 432);
    ComboBoxOutput =
        combo(pServer, "ComboBoxOutput", {"Base32", "Base64", "Base64url", "Hexa", "Raw", ""}, 4, 572);

    CheckBoxNULL = make<QCheckBox>(pServer, "CheckBoxNULL", at(12, 106), QStringLiteral("Show NULL"));
    CheckBoxFCZero =
        make<QCheckBox>(pServer, "CheckBoxFCZero", at(152, 106), QStringLiteral("Show \"Freq.Cardiaca=0\""));
    CheckBoxOrient =
        make<QCheckBox>(pServer, "CheckBoxOrient", at(392, 106), QStringLiteral("Show \"Orientamento=65\""));

    Label9 = label(pServer, "Label9", QStringLiteral("Insert Message"), 12, 146);
    EditMessage = make<QLineEdit>(pServer, "EditMessage", QRect(120, 142, 540, 24));
    ButtonInsert = make<QPushButton>(pServer, "ButtonInsert", QRect(670, 141, 42, 26), QStringLiteral(">"));
}

void TCozyBabyInstrumentFrame::buildClientPanel() {
    pClient = make<QFrame>(pHeader, "pClient", QRect(kGap, kHalfTop, kServerPanelWidth, kClientPanelHeight));
    pClient->setFrameShape(QFrame::StyledPanel);

    Label10 = label(pClient, "Label10", QStringLiteral("IP"), 12, 16);
    eIP = make<QLineEdit>(pClient, "eIP", QRect(40, 12, 130, 24), QStringLiteral("127.0.0.1"));
    // Digits and the dots between them.
    eIP->setValidator(accepting(eIP, QStringLiteral("[0-9.]*")));
    Button2 = make<QPushButton>(pClient, "Button2", QRect(190, 10, 120, 28), QStringLiteral("Send Message"));
    edtSec = make<QCheckBox>(pClient, "edtSec", at(336, 14), QStringLiteral("Auto seconds"));
    // Sec and edtLine are read only when Auto seconds is ticked.
    Sec = make<QLineEdit>(pClient, "Sec", QRect(450, 12, 50, 24), QStringLiteral("5"));
    Label12 = label(pClient, "Label12", QStringLiteral("Line"), 520, 16);
    edtLine = make<QLineEdit>(pClient, "edtLine", QRect(560, 12, 60, 24), QStringLiteral("1"));
    Label11 = label(pClient, "Label11", QStringLiteral("Trace to load"), 12, 54);
    edtTrace = make<QLineEdit>(pClient, "edtTrace", QRect(110, 50, 602, 24));
}

void TCozyBabyInstrumentFrame::buildActions() {
    rbActions = make<QGroupBox>(
        pHeader, "rbActions", QRect(kGap + kServerPanelWidth + kGap, kHalfTop, kActionsWidth, kActionsHeight),
        QStringLiteral("Actions"));
    fActionItems = new QButtonGroup(rbActions);
    // (380 - 24) / 2 = 178 pixels per column.
    const int columnWidth = (kActionsWidth - 24) / kActionColumns;
    for (int item = 0; item < kActionCaptions.size(); ++item) {
        auto* radio = new QRadioButton(kActionCaptions.at(item), rbActions);
        radio->setObjectName(QStringLiteral("rbActionsItem%1").arg(item));
        // Items run down the columns, as in a radio group.
        radio->adjustSize();
        // Item 7, for example, goes to x 12 + 1 * 178 = 190 and y 26 + 1 * 24 = 50.
        radio->move(12 + item / kActionRows * columnWidth, 26 + item % kActionRows * 24);
        // The id is the item's index, which rbActionsClick uses to pick its line.
        fActionItems->addButton(radio, item);
    }

    QFile canned(QStringLiteral(":/cozybaby/actions.txt"));
    // SkipEmptyParts drops blank lines, so item n is the n-th non-empty line. A resource that does
    // not open leaves the list empty, and fActionLines.value then gives an empty line for every
    // item.
    if (canned.open(QIODevice::ReadOnly))
        fActionLines = QString::fromLatin1(canned.readAll()).split('\n', Qt::SkipEmptyParts);
    MemoActions = make<QPlainTextEdit>(pHeader, "MemoActions", QRect());
    MemoActions->setPlainText(fActionLines.join('\n'));
    MemoActions->setReadOnly(true);
    MemoActions->hide();
}

void TCozyBabyInstrumentFrame::arrange() {
    // isVisibleTo(this) tests the panel's own flags, so the right half is found before the panel
    // is ever shown.
    QFrame* half = pServer->isVisibleTo(this) ? pServer : pClient;
    // bottom() counts the last pixel, hence the + 1. In server mode the bottoms are 327 and 323,
    // so the status bar goes at 327 + 1 + 8 = 336 and the header is 358 tall. In client mode 323
    // wins, giving 332 and 354.
    const int statusTop = std::max(half->geometry().bottom(), rbActions->geometry().bottom()) + 1 + kGap;
    // 725 + 8 + 380 = 1113, the width of both halves and their gap.
    pStatus->setGeometry(kGap, statusTop, kServerPanelWidth + kGap + kActionsWidth, kStatusHeight);
    pHeader->setFixedHeight(statusTop + kStatusHeight);
}

void TCozyBabyInstrumentFrame::setStatus(const QString& text) {
    pStatus->setText(text);
}

void TCozyBabyInstrumentFrame::startDevice() {
    if (rbClient->isChecked()) {
        // A client sends on its own every few seconds once Auto seconds is ticked.
        if (!edtSec->isChecked()) edtSec->click();
        return;
    }
    // The tick comes first because click does nothing on a disabled button.
    setEnabledTick(true);
    ButtonOpen->click();
}

void TCozyBabyInstrumentFrame::stopDevice() {
    if (rbClient->isChecked()) {
        // Clicking rather than setting the box runs edtSecClick, which stops the timer.
        if (edtSec->isChecked()) edtSec->click();
        return;
    }
    // The port closes while its button is still enabled, and only then is the tick cleared.
    ButtonClose->click();
    setEnabledTick(false);
}

void TCozyBabyInstrumentFrame::rbServerClick() {
    pServer->show();
    pServer->resize(kServerPanelWidth, kServerPanelHeight);
    pClient->hide();
    ButtonOpen->show();
    ButtonClose->show();
    cbEnabled->show();
    arrange();
}

void TCozyBabyInstrumentFrame::rbClientClick() {
    pServer->hide();
    pClient->show();
    ButtonOpen->hide();
    ButtonClose->hide();
    cbEnabled->hide();
    rbActions->show();
    arrange();
}

void TCozyBabyInstrumentFrame::cbEnabledClick() {
    // The body stays hidden: everything sits in the header.
    if (!cbEnabled->isChecked()) {
        setStatus(QStringLiteral("Enabled"));
        fListener.stop();
    }
    fListener.enableButtons(cbEnabled->isChecked());
}

void TCozyBabyInstrumentFrame::ButtonOpenClick() {
    // Refreshes the key counter and colour first, so they match the settings the port opens with.
    KeyChange();
    setStatus(QStringLiteral("Open"));
    fListener.start(ePort->text());
    TCozyBabyLog::writemsg(QStringLiteral("Open"));
}

void TCozyBabyInstrumentFrame::ButtonCloseClick() {
    setStatus(QStringLiteral("Close"));
    fListener.stop();
}

void TCozyBabyInstrumentFrame::KeyChange() {
    const int have = static_cast<int>(Key->text().size());
    // The needed count comes from the current settings snapshot.
    const int need = fSettings.get().keyCharacters();
    Label8->setText(QStringLiteral("(%1/%2)").arg(have).arg(need));
    QPalette colours = Key->palette();
    // Green only on an exact match; for example (31/32) is red, and so is a key that is too long.
    colours.setColor(QPalette::Base, have == need ? QColor(0x00, 0xFF, 0x00) : QColor(0xFF, 0x00, 0x00));
    Key->setPalette(colours);
}

TCozyBabySettings TCozyBabyInstrumentFrame::readSettings() const {
    TCozyBabySettings settings;
    settings.key = Key->text();
    settings.keyLength = ComboBoxLength->currentText();
    settings.aType = ComboBoxAType->currentText();
    settings.padding = ComboBoxPadding->currentText();
    settings.unicode = ComboBoxUnicode->currentText();
    settings.showNull = CheckBoxNULL->isChecked();
    settings.showFCZero = CheckBoxFCZero->isChecked();
    settings.showOrient = CheckBoxOrient->isChecked();
    return settings;
}

void TCozyBabyInstrumentFrame::tcpServerExecute(TTcpConnection& aConnection) {
    // Idle connections sleep on their socket; a burst gets its time to arrive.
    if (!aConnection.waitForInput(-1)) return;
    aConnection.sleep(kPassWait);
    // The parser reaches the settings through this lambda, so it sees the panel's values as they
    // are when it asks.
    TCozyBabyPacketParser parser([this] { return fSettings.get(); });
    // The bytes since the last packet, so the capture holds each packet as it came.
    QByteArray received;
    // Reading stops once the input buffer is empty or the peer has gone.
    while (aConnection.connected() && !aConnection.inputBufferEmpty()) {
        const quint8 byte = aConnection.readByte();
        // Bytes past kMaxPacketBytes are no longer recorded but still go to the parser.
        if (received.size() < kMaxPacketBytes) received.append(char(byte));
        const std::optional<TCozyBabyPacket> packet = parser.feed(byte);
        if (!packet) continue;
        // exchange hands the packet's bytes over and leaves received empty for the next packet,
        // whether or not this one is shown.
        const QByteArray bytes = std::exchange(received, {});
        if (!packet->shown) continue;
        TCozyBabyLog::writemsg(packet->line);
        TCozyBabyLog::writemsg(QStringLiteral("hex:") + packet->hexTrace);
        ScriviMemo(packet->line, false, bytes, TListener::peerAddress(aConnection), aConnection.peerPort());
    }
}

std::shared_ptr<TTcpClient> TCozyBabyInstrumentFrame::connectClient() {
    // A fresh client is made for each send, aimed at the IP box and the port derived from the port
    // text.
    auto client = std::make_shared<TTcpClient>(eIP->text(), TCozyBabyPort::clientPort(ePort->text()));
    client->setLocalAddress(localAddress());
    client->connect();
    return client;
}

QByteArray TCozyBabyInstrumentFrame::sendPacket(const std::shared_ptr<TTcpClient>& client,
                                                const QString& text) {
    // A default-constructed profile means no faults: bytes go straight to the socket and the
    // connection closes.
    const TFaultProfile profile = faults()->profile();
    QByteArray packet;
    std::exception_ptr badPiece;
    // A piece that fails to convert ends the packet there. The bytes before it are still sent or
    // played and the client is closed or handed on, and the error is rethrown only after that.
    for (const QString& piece : TCozyBabyReplay::pieces(text)) {
        try {
            packet.append(char(TCozyBabyReplay::pieceByte(piece)));
        } catch (...) {
            badPiece = std::current_exception();
            break;
        }
        // The device writes its packet a byte at a time.
        if (profile == TFaultProfile()) client->writeByte(quint8(packet.back()));
    }
    if (profile == TFaultProfile()) {
        client->disconnect();
    } else {
        // From here the player does the sending, and the client is closed when the player goes
        // idle.
        playFaults(client, packet, profile);
    }
    if (badPiece) std::rethrow_exception(badPiece);
    return packet;
}

void TCozyBabyInstrumentFrame::playFaults(const std::shared_ptr<TTcpClient>& client, const QByteArray& packet,
                                          const TFaultProfile& profile) {
    // The four callbacks write, reset, disconnect and report a fault. Each captures client by
    // shared pointer, so the client lives at least as long as the callbacks.
    auto* player = new TFaultPlayer({[client](const QByteArray& bytes) { client->write(bytes); },
                                     [client] { client->reset(); }, [client] { client->disconnect(); },
                                     [this, client](const QString& fault, const QByteArray& bytes) {
                                         ScriviFault(fault, bytes, client->host(), quint16(client->port()));
                                     }},
                                    this);
    // deleteLater rather than delete, because this runs from the player's own callback.
    player->setOnIdle([client, player] {
        client->disconnect();
        player->deleteLater();
    });
    player->send(packet, profile, fClientFaults);
}

QString TCozyBabyInstrumentFrame::clientStatus() const {
    const QString peer =
        QStringLiteral("%1:%2").arg(eIP->text()).arg(TCozyBabyPort::clientPort(ePort->text()));
    // The client connects for each packet and leaves again, so it says where it sends and when it last did.
    const QString text = QStringLiteral("Client: connects to %1 for each packet").arg(peer);
    // Before the first send only the target is shown.
    return fLastSent.isEmpty() ? text : text + QStringLiteral(", the last sent at ") + fLastSent;
}

void TCozyBabyInstrumentFrame::reportLine(const QString& text, const QByteArray& bytes) {
    fLastSent = TClock::timeOfDay(TClock::now(), ':');
    // The second number is the index of the trace's last line; for a 10-line trace it reads "LINE:
    // 3 on 9 - ..." once fLine has reached 3.
    ScriviMemo(QStringLiteral("LINE: %1 on %2 - %3").arg(fLine).arg(fTraceLines.size() - 1).arg(text), false,
               bytes, eIP->text(), TCozyBabyPort::clientPort(ePort->text()));
}

void TCozyBabyInstrumentFrame::rbActionsClick() {
    const int item = fActionItems->checkedId();
    // checkedId is -1 while no item is checked, for example when the timer fires before any action
    // was chosen.
    if (item < 0) {
        TDialogs::current().showMessage(QStringLiteral("Click one action"));
        return;
    }
    const std::shared_ptr<TTcpClient> client = connectClient();
    // value gives an empty line for an id past the end of the list.
    const QString line = fActionLines.value(item);
    rbActions->setTitle(QStringLiteral("Sent ") + TCozyBabyReplay::lineLabel(line));
    const QByteArray sent = sendPacket(client, TCozyBabyReplay::packetText(line).trimmed());
    reportLine(line, sent);
}

void TCozyBabyInstrumentFrame::Button2Click() {
    // The typed path is resolved through TAppContext::localPath before it is checked.
    const QString path = TAppContext::localPath(edtTrace->text());
    if (!QFileInfo(path).isFile()) {
        TDialogs::current().showMessage(QStringLiteral("Not found ") + edtTrace->text());
        return;
    }
    // The trace loads only while fTraceLines is empty; after that the loaded lines are reused.
    if (fTraceLines.isEmpty()) {
        fTraceLines = TCozyBabyReplay::loadLines(path);
        MemoMessage->setPlainText(fTraceLines.join('\n'));
    }
    // fLine at or past the end means every line has been sent.
    if (fLine >= fTraceLines.size()) {
        TDialogs::current().showMessage(QStringLiteral("File are complete!"));
        return;
    }
    const std::shared_ptr<TTcpClient> client = connectClient();
    QString text;
    for (;;) {
        const QString line = fTraceLines.at(fLine++);
        if (TCozyBabyReplay::isPacketLine(line)) {
            text = TCozyBabyReplay::packetText(line);
            break;
        }
        // Out of lines: the last one goes as it is.
        if (fLine >= fTraceLines.size()) {
            text = line;
            break;
        }
    }
    const QByteArray sent = sendPacket(client, text);
    reportLine(text, sent);
}

void TCozyBabyInstrumentFrame::edtSecClick() {
    if (!edtSec->isChecked()) {
        TimerSec->stop();
        return;
    }
    bool ok = false;
    // With Sec at "2" the interval is 2000 ms, and text that is no number gives 5000. The clamp to
    // 0 to the int maximum makes "-3" give 0 and 3000000 seconds give the int maximum.
    const qlonglong seconds = Sec->text().trimmed().toLongLong(&ok);
    const qlonglong ms = (ok ? seconds : kDefaultSeconds) * 1000;
    TimerSec->setInterval(
        static_cast<int>(qBound<qlonglong>(0, ms, qlonglong(std::numeric_limits<int>::max()))));
    bool lineOk = false;
    const int line = edtLine->text().trimmed().toInt(&lineOk);
    // Line numbers count from 0; there is no line before the first.
    fLine = lineOk ? qMax(0, line) : 0;
    // A zero interval never fires rather than firing without pause.
    if (TimerSec->interval() > 0) TimerSec->start();
}

void TCozyBabyInstrumentFrame::TimerSecTimer() {
    // Stopped while the send runs and started again afterwards, so the next send comes a full
    // interval after this one ends.
    TimerSec->stop();
    // An empty trace path sends the checked action; otherwise the next line of the trace goes out.
    if (edtTrace->text().isEmpty())
        rbActionsClick();
    else
        Button2Click();
    // Restarted only if Auto seconds is still ticked and the interval is above zero.
    if (edtSec->isChecked() && TimerSec->interval() > 0) TimerSec->start();
}

void TCozyBabyInstrumentFrame::ButtonInsertClick() {
    // The framed text goes both to the log and to the memo.
    const QString text = QStringLiteral(">>>> ") + EditMessage->text() + QStringLiteral(" <<<<");
    TCozyBabyLog::writemsg(text);
    ScriviMemo(text, false);
    EditMessage->clear();
}
