/*
 * Panel for the simulated Artic Sun 5000. The header holds a port box and open, close and
 * auto-send buttons; the body holds 23 tagged field boxes laid out in a grid. AlarmPort listens as
 * a server. LoadAlarm composes each message from the boxes through TArticSunProtocol, and the
 * message is encoded as Windows-1252 and written through TFaultPlayer with the current fault
 * profile. Sends come from the Send Message button or, while auto send runs, from TimerSend every
 * 5 seconds. The status line follows accept, connect and disconnect events, and incoming data is
 * discarded.
 */
#include "devices/medival_artic_sun5000_instrument_frame.h"

#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>

#include "core/fault_player.h"
#include "core/faults_box.h"
#include "core/widgets.h"
#include "devices/artic_sun_protocol.h"
#include "platform/dialogs.h"
#include "platform/error_reporter.h"
#include "platform/socket_port.h"
#include "platform/win1252.h"

namespace {

// One field's caption and the text its box starts with.
struct TFieldBox {
    const char* label;
    const char* text;
};

// In tag order, 1 to 23; 8 and 9 share their label on the device's own list.
constexpr TFieldBox kFields[TArticSunProtocol::kFieldCount] = {
    {"SequenceStartIndicator", "13"},
    {"SerialSequenceNumber", "36.5"},
    {"PatientTemperature1", "36.4"},
    {"PatientTemperature2", "34.5"},
    {"PatientTargetTemperature", "2"},
    {"OperatingMode", "0"},
    {"DiagnosticMode", "14.3"},
    {"OutletWaterTemperature", "14.4"},
    {"OutletWaterTemperature", "16.5"},
    {"InletWaterTemperature", "4.6"},
    {"ChillerWaterTemperature", "14.2"},
    {"WaterOutletTemperature", "0"},
    {"TemperatureDisplayMode", "0"},
    {"CommunicationsOutput", "60"},
    {"CurrentAlarmNumber", "0"},
    {"FlowRate", "2.3"},
    {"ReservoirLevelLastMeasure", "5"},
    {"InletPressure", "-7.1"},
    {"HeaterPower", "0"},
    {"MixingPumpPower", "45"},
    {"FlowPumpPower", "165"},
    {"ControlParameterMode", "1"},
    {"SoftwareVersion", "4.00"},
};
// Tag 15 is the CurrentAlarmNumber entry, the one drawn in red with a tooltip.
constexpr int kAlarmField = 15;
// Four columns rather than three, so the panel shows whole on a small screen.
constexpr int kRowsPerColumn = 6;
// 174 pixels for the label, 54 for the box and 8 between columns.
constexpr int kColumnWidth = 236;
// A 22-pixel box plus 3 pixels between rows.
constexpr int kRowHeight = 25;

// Dynamic property that holds each box's tag; LoadAlarm reads it back.
const char* const kTagProperty = "tag";

}  // namespace

TMedivalArticSun5000InstrumentFrame::TMedivalArticSun5000InstrumentFrame(const QString& aName,
                                                                         QWidget* parent)
    : TInstrumentFrame(aName, parent) {
    // Wide enough for four columns of field boxes.
    resize(960, 485);
    setPicture(QStringLiteral(":/pictures/artic_sun.svg"));
    buildHeader();
    buildBody();

    // Server mode, with the default port until ConnectPort applies the box's text.
    AlarmPort = new TSocketPort(this);
    AlarmPort->setObjectName(QStringLiteral("AlarmPort"));
    AlarmPort->setServerMode(true);
    AlarmPort->setLocalPort(QString::number(TArticSunProtocol::kDefaultPort));
    watch(AlarmPort);
    faults();  // the group shows from the start, not from the first alarm
    // The player reaches the socket only through these callbacks: write bytes, reset, close the
    // connection, log a fault with the peer's address, and set no-delay.
    fFaultPlayer =
        new TFaultPlayer({[this](const QByteArray& aBytes) { AlarmPort->putBytes(aBytes); },
                          [this] { AlarmPort->reset(); }, [this] { AlarmPort->closeConnection(); },
                          [this](const QString& aFault, const QByteArray& aBytes) {
                              ScriviFault(aFault, aBytes, AlarmPort->peerAddress(), AlarmPort->peerPort());
                          },
                          [this] { AlarmPort->setNoDelay(); }},
                         this);
    TimerSend = new QTimer(this);
    TimerSend->setObjectName(QStringLiteral("TimerSend"));
    TimerSend->setInterval(5000);

    onEvent(ButtonOpen, &QPushButton::clicked, [this] { ButtonOpenClick(); });
    onEvent(ButtonClose, &QPushButton::clicked, [this] { ButtonCloseClick(); });
    onEvent(ButtonAuto, &QPushButton::clicked, [this] { ButtonAutoClick(); });
    onEvent(bSendAlarm, &QPushButton::clicked, [this] { bSendAlarmClick(); });
    onEvent(TimerSend, &QTimer::timeout, [this] { TimerSendTimer(); });
    connect(AlarmPort, &TSocketPort::accepted, this,
            [this](const QHostAddress& aAddress) { runGuarded([&] { AlarmPortWsAccept(aAddress); }); });
    // The device never reads what the middleware sends; dropping it keeps it from piling up.
    connect(AlarmPort, &TSocketPort::triggerAvail, AlarmPort, [this] { AlarmPort->flush(); });
    onEvent(AlarmPort, &TSocketPort::connected, [this] { AlarmPortWsConnect(); });
    onEvent(AlarmPort, &TSocketPort::disconnected, [this] { AlarmPortWsDisconnect(); });
}

void TMedivalArticSun5000InstrumentFrame::buildHeader() {
    Label2 = new QLabel(QStringLiteral("Port"), pHeader);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->move(290, 47);
    ePort = new QLineEdit(QString::number(TArticSunProtocol::kDefaultPort), pHeader);
    ePort->setObjectName(QStringLiteral("ePort"));
    ePort->setGeometry(324, 44, 70, 22);
    // Digits only; empty text also passes, because "*" allows zero digits.
    ePort->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), ePort));
    addLocalAddress(pHeader, {404, 47}, QRect(458, 44, 130, 22));
    ButtonOpen =
        make<QPushButton>(pHeader, "ButtonOpen", QRect(290, 80, 100, 25), QStringLiteral("Open port"));
    ButtonClose =
        make<QPushButton>(pHeader, "ButtonClose", QRect(396, 80, 100, 25), QStringLiteral("Close Port"));
    // Close and auto send stay disabled until the port is opened.
    ButtonClose->setEnabled(false);
    ButtonAuto =
        make<QPushButton>(pHeader, "ButtonAuto", QRect(502, 80, 120, 25), QStringLiteral("Start Auto Send"));
    ButtonAuto->setEnabled(false);
}

void TMedivalArticSun5000InstrumentFrame::buildBody() {
    QWidget* area = body();
    for (int n = 1; n <= TArticSunProtocol::kFieldCount; ++n) {
        const TFieldBox& field = kFields[n - 1];
        // The column is (n - 1) / 6 and the row is (n - 1) % 6. Tag 15 gives column 2, row 2, at x
        // 480, y 58; tag 23 lands in the fifth row of the fourth column.
        const int x = 8 + ((n - 1) / kRowsPerColumn) * kColumnWidth;
        const int y = 8 + ((n - 1) % kRowsPerColumn) * kRowHeight;
        auto* label = new QLabel(QString::fromLatin1(field.label), area);
        label->setGeometry(x, y + 3, 172, 16);
        auto* box = new QLineEdit(QString::fromLatin1(field.text), area);
        box->setObjectName(QStringLiteral("EditField%1").arg(n));
        // LoadAlarm sends this tag together with the box's text, so the tag identifies the field.
        box->setProperty(kTagProperty, n);
        box->setGeometry(x + 174, y, 54, 22);
        if (n == kAlarmField) {
            label->setStyleSheet(QStringLiteral("color: red"));
            box->setToolTip(
                QStringLiteral("See \"Alarm & Alert AS 5000 SW 2.0 - BAW2800046 PK2800228 - 05-2017\" for "
                               "list alarms from 01 to 118"));
        }
    }
    // In the one free place of the last column.
    const int free = TArticSunProtocol::kFieldCount;
    // Index 23 works out to column 3, row 5 (x 716, y 133), the sixth row of the fourth column.
    bSendAlarm = make<QPushButton>(
        area, "bSendAlarm",
        QRect(8 + free / kRowsPerColumn * kColumnWidth, 8 + free % kRowsPerColumn * kRowHeight, 110, 25),
        QStringLiteral("Send Message"));
    // Enabled together with the other controls when the port is opened.
    bSendAlarm->setEnabled(false);

    // Along the bottom of the body, outside the scrolling part.
    pStatus = new QLabel(pBody);
    pStatus->setObjectName(QStringLiteral("pStatus"));
    pStatus->setFrameShape(QFrame::StyledPanel);
    pStatus->setFrameShadow(QFrame::Sunken);
    pStatus->setContentsMargins(4, 2, 4, 2);
    // One line high however tall the panel stands beside the traffic.
    pStatus->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    pBody->layout()->addWidget(pStatus);
}

void TMedivalArticSun5000InstrumentFrame::startDevice() {
    setEnabledTick(true);
    ButtonOpen->click();
}

void TMedivalArticSun5000InstrumentFrame::stopDevice() {
    ButtonClose->click();
    setEnabledTick(false);
}

void TMedivalArticSun5000InstrumentFrame::ButtonOpenClick() {
    // The buttons first: when opening fails, they stay as if open and the next send retries.
    bSendAlarm->setEnabled(true);
    ButtonClose->setEnabled(true);
    ButtonAuto->setEnabled(true);
    ButtonOpen->setEnabled(false);
    // A port that is already open is left as it is.
    if (!AlarmPort->isOpen()) ConnectPort();
}

void TMedivalArticSun5000InstrumentFrame::ButtonCloseClick() {
    ButtonOpen->setEnabled(true);
    ButtonClose->setEnabled(false);
    ButtonAuto->setEnabled(false);
    bSendAlarm->setEnabled(false);
    // flush drops unread input before the socket closes.
    if (AlarmPort->isOpen()) {
        AlarmPort->flush();
        AlarmPort->close();
    }
}

void TMedivalArticSun5000InstrumentFrame::ConnectPort() {
    // Port and address are read from the header on each open, so edits take effect at the next
    // open.
    AlarmPort->setLocalPort(ePort->text());
    AlarmPort->setLocalAddress(localAddress());
    AlarmPort->open();
}

void TMedivalArticSun5000InstrumentFrame::ButtonAutoClick() {
    // The button caption always names the action that the next click performs.
    if (TimerSend->isActive()) {
        TimerSend->stop();
        ButtonAuto->setText(QStringLiteral("Start Auto Send"));
    } else {
        TimerSend->start();
        ButtonAuto->setText(QStringLiteral("Stop Auto Send"));
    }
}

void TMedivalArticSun5000InstrumentFrame::TimerSendTimer() {
    // Stopping and restarting around the send makes the next 5 seconds count from after it.
    // SendMessage catches every exception, so the restart always happens.
    TimerSend->stop();
    SendMessage(LoadAlarm());
    TimerSend->start();
}

void TMedivalArticSun5000InstrumentFrame::bSendAlarmClick() {
    SendMessage(LoadAlarm());
}

QString TMedivalArticSun5000InstrumentFrame::LoadAlarm() const {
    QList<TArticSunField> fields;
    // findChildren searches the whole body. The name filter keeps other line edits out, and each
    // text goes with the tag its box carries, whatever order the boxes are found in.
    for (const QLineEdit* box : body()->findChildren<QLineEdit*>())
        if (box->objectName().contains(QLatin1String("EditField")))
            fields.append({box->property(kTagProperty).toInt(), box->text()});
    return TArticSunProtocol::LoadAlarm(fields);
}

void TMedivalArticSun5000InstrumentFrame::SendMessage(const QString& aMessage) {
    try {
        // A closed port, including one whose open failed, is opened before each send.
        if (!AlarmPort->isOpen()) ConnectPort();
        const QByteArray bytes = TWin1252::encode(aMessage);
        // The player writes the bytes as the current fault profile directs; ScriviMemo logs the
        // message only after the player returns.
        fFaultPlayer->send(bytes, faults()->profile(), fFaultInjector);
        ScriviMemo(aMessage, false, bytes, AlarmPort->peerAddress(), AlarmPort->peerPort());
    } catch (...) {
        const QString text = TErrorReporter::currentExceptionText();
        noteError(text);
        TDialogs::current().showMessage(text);
    }
}

void TMedivalArticSun5000InstrumentFrame::AlarmPortWsAccept(const QHostAddress& aAddress) {
    // TArticSunProtocol::clientStatus formats the accepted address for the status line.
    pStatus->setText(TArticSunProtocol::clientStatus(aAddress));
}

void TMedivalArticSun5000InstrumentFrame::AlarmPortWsConnect() {
    pStatus->setText(QStringLiteral("Connected"));
}

void TMedivalArticSun5000InstrumentFrame::AlarmPortWsDisconnect() {
    pStatus->setText(QStringLiteral("Disconnected"));
}
