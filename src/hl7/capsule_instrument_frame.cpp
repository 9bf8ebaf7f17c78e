/*
 * Builds the Capsule panel and runs its listener. fListener calls tcpServerExecute for accepted
 * connections on their own threads, and each call waits a second, drops whatever arrived and,
 * while the shared FSendAlarm flag is set, writes the alarm built from the panel. The connection
 * threads get the panel's texts only through fValues.get(), which reads them with readValues.
 * Connect and disconnect notices are passed to OnConnect and OnDisconnect on the UI thread, which
 * set which of the three buttons can be pressed.
 */
#include "hl7/capsule_instrument_frame.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "core/ui_thread.h"
#include "core/widgets.h"
#include "platform/dialogs.h"
#include "platform/tcp_connection.h"
#include "platform/tcp_server.h"

namespace {

// The pause at the start of each tcpServerExecute pass, in milliseconds; it sets the once-a-second
// pace of the alarm.
constexpr int kSendIntervalMs = 1000;

}  // namespace

TCapsuleInstrumentFrame::TCapsuleInstrumentFrame(const QString& aName, QWidget* parent)
    : TInstrumentFrame(aName, parent),
      fValues([this] { return readValues(); }),
      fListener(this, {.fallbackPort = kDefaultPort, .ipv6 = true, .hl7Faults = true}) {
    resize(277, height());
    setPicture(QStringLiteral(":/pictures/capsule.svg"));
    buildHeader();
    buildBody();

    fListener.serve([this](TTcpConnection& aConnection) { tcpServerExecute(aConnection); });
    // The button changes are posted to the UI thread with onUiThread, since the notices do not
    // arrive there.
    fListener.watchConnections([this](TTcpConnection&) { onUiThread(this, [this] { OnConnect(); }); },
                               [this](TTcpConnection&) {
                                   // Every connection stops with the next pass, not once the UI gets to it.
                                   FSendAlarm = false;
                                   onUiThread(this, [this] { OnDisconnect(); });
                               });
    // These are the same five widgets readValues reads, so the two lists must be kept in step when
    // a field is added.
    fValues.watch(this, {eBedId, eDepartment, cbAlarmType, eCodeAlarm, eValue});

    onEvent(bConnect, &QPushButton::clicked, [this] { bConnectClick(); });
    onEvent(bStartAlarm, &QPushButton::clicked, [this] { bStartAlarmClick(); });
    onEvent(bStopAlarm, &QPushButton::clicked, [this] { bStopAlarmClick(); });
}

void TCapsuleInstrumentFrame::buildHeader() {
    // Beside Enable rather than under it, so the panel shows whole on a small screen.
    Label2 = label(pHeader, "Label2", QStringLiteral("Port"), 150, 119);
    // The box starts at kDefaultPort, 8000. The validator lets through digits only, but an empty
    // text passes it too, and bConnectClick refuses that.
    ePort = make<QLineEdit>(pHeader, "ePort", QRect(180, 116, 60, 22), QString::number(kDefaultPort));
    ePort->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), ePort));
    addLocalAddress(pHeader, {130, 145}, QRect(180, 142, 90, 22));
}

void TCapsuleInstrumentFrame::buildBody() {
    QWidget* area = body();
    bConnect = make<QPushButton>(area, "bConnect", QRect(40, 8, 120, 25), QStringLiteral("Start Listening"));

    // Each row gets a label and, when box is set, a line edit. The Alarm Type row has no box
    // because a combo box is put in its place after the loop.
    struct TRow {
        const char* label;
        const char* name;
        const char* value;
        QLineEdit** box;
    };
    const TRow rows[] = {
        {"Bed ID", "eBedId", "1", &eBedId},        {"Department", "eDepartment", "DEP1", &eDepartment},
        {"Alarm Type", nullptr, nullptr, nullptr}, {"Code Alarm", "eCodeAlarm", "1371", &eCodeAlarm},
        {"Value", "eValue", "1", &eValue},
    };
    // Rows are 26 pixels apart from y = 40: Bed ID at 40, Department at 66, Alarm Type at 92, Code
    // Alarm at 118 and Value at 144, which leaves y at 170 for the buttons.
    int y = 40;
    for (const TRow& row : rows) {
        label(area, nullptr, QString::fromLatin1(row.label), 40, y + 3);
        if (row.box)
            *row.box =
                make<QLineEdit>(area, row.name, QRect(120, y, 120, 22), QString::fromLatin1(row.value));
        y += 26;
    }
    // 40 + 2 * 26 = 92 is the y of the third row, the one left without a box. The list is
    // editable, so any type text can be sent, not only NM or ST.
    cbAlarmType = editableList(area, "cbAlarmType", QRect(120, 40 + 2 * 26, 120, 22),
                               {QStringLiteral("NM"), QStringLiteral("ST")});

    bStartAlarm =
        make<QPushButton>(area, "bStartAlarm", QRect(40, y + 4, 96, 25), QStringLiteral("Start Alarm"));
    bStopAlarm =
        make<QPushButton>(area, "bStopAlarm", QRect(144, y + 4, 96, 25), QStringLiteral("Stop Alarm"));
    // Both alarm buttons stay disabled until a client connects and OnConnect enables Start Alarm.
    bStartAlarm->setEnabled(false);
    bStopAlarm->setEnabled(false);
}

void TCapsuleInstrumentFrame::startDevice() {
    setEnabledTick(true);
    // Clicks Start Listening only when the server is not active, so a second startDevice does not
    // restart the listener.
    if (!fListener.server()->active()) bConnect->click();
}

void TCapsuleInstrumentFrame::stopDevice() {
    // The panel has no stop button of its own; connections already accepted go on.
    runGuarded([this] { fListener.stop(); });
    setEnabledTick(false);
}

void TCapsuleInstrumentFrame::bConnectClick() {
    // An empty port is the only text refused here, since the validator already keeps out anything
    // but digits.
    if (ePort->text().isEmpty()) {
        TDialogs::current().showMessage(QStringLiteral("Connection parameters not set"));
        return;
    }
    // CreatePort only clears FSendAlarm, so each start of the listener begins with the alarm off
    // on every connection.
    CreatePort();
    OpenCommunication();
}

void TCapsuleInstrumentFrame::CreatePort() {
    FSendAlarm = false;
}

void TCapsuleInstrumentFrame::OpenCommunication() {
    // Moves to the port in the box; connections already accepted stay open.
    fListener.start(ePort->text());
}

// The next tcpServerExecute pass of each connection sees the flag and starts sending.
void TCapsuleInstrumentFrame::bStartAlarmClick() {
    bStopAlarm->setEnabled(true);
    bStartAlarm->setEnabled(false);
    FSendAlarm = true;
}

void TCapsuleInstrumentFrame::bStopAlarmClick() {
    FSendAlarm = false;
    bStopAlarm->setEnabled(false);
    bStartAlarm->setEnabled(true);
}

void TCapsuleInstrumentFrame::OnConnect() {
    bConnect->setEnabled(false);
    bStopAlarm->setEnabled(false);
    bStartAlarm->setEnabled(true);
}

// The buttons go back to their state before any client, and FSendAlarm is cleared again here on
// the UI thread.
void TCapsuleInstrumentFrame::OnDisconnect() {
    bConnect->setEnabled(true);
    bStopAlarm->setEnabled(false);
    bStartAlarm->setEnabled(false);
    FSendAlarm = false;
}

// Called through fValues. The texts are taken as typed, and LoadAlarm trims them.
TCapsuleAlarmValues TCapsuleInstrumentFrame::readValues() const {
    return {.department = eDepartment->text(),
            .bedId = eBedId->text(),
            .alarmType = cbAlarmType->currentText(),
            .codeAlarm = eCodeAlarm->text(),
            .value = eValue->text()};
}

void TCapsuleInstrumentFrame::tcpServerExecute(TTcpConnection& aConnection) {
    aConnection.sleep(kSendIntervalMs);
    // The middleware's answers are dropped unread, so they cannot pile up and a
    // client that left is noticed even while nothing is sent.
    aConnection.readWaiting();
    // The flag is read after the sleep, so a Stop Alarm clicked during that second takes effect on
    // this same pass.
    if (!FSendAlarm) return;
    const QString lMessage = TCapsuleProtocol::LoadAlarm(fValues.get());
    const QByteArray lWire = TCapsuleProtocol::wire(lMessage);
    aConnection.write(lWire);
    // The log gets the text as it was before the 7-bit conversion, the bytes as written, and the
    // peer's address and port.
    ScriviMemo(lMessage, false, lWire, TListener::peerAddress(aConnection), aConnection.peerPort());
}
