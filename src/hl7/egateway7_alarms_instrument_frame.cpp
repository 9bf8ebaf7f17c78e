/*
 * Builds the eGateway7 panel with two client channels, one for alarms and one for results. Each
 * channel has its own port box, log prefix, list, counters, check box and timer, and every method
 * picks between them with the aAlarm flag. Ticking a box makes CheckAlarmResult reload that kind's
 * messages from the day's log files and start its timer. Each tick of the timer sends the next
 * message, wrapping back to the first, and refreshes the counter label. A query received on either
 * channel is answered on that channel with an acknowledgement stamped with the current time.
 */
#include "hl7/egateway7_alarms_instrument_frame.h"

#include "core/client_channel.h"
#include "core/widgets.h"
#include "hl7/egateway7_logs.h"
#include "hl7/mllp.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/socket_port.h"

namespace {

// These fallbacks are passed to intervalMs for the two seconds boxes, and they also set the timers
// before any box is ticked.
constexpr int kAlarmFallbackSeconds = 2;
constexpr int kResultFallbackSeconds = 30;

}  // namespace

TeGateway7AlarmsInstrumentFrame::TeGateway7AlarmsInstrumentFrame(const QString& aName, QWidget* parent)
    : TInstrumentFrame(aName, parent) {
    setPicture(QStringLiteral(":/pictures/egateway7.svg"));
    buildHeader();
    buildBody();

    // The channels are made after buildHeader because newPort reads the ePort and eResultPort
    // pointers at once.
    alarmPort = newPort("alarmPort", true);
    resultPort = newPort("resultPort", false);
    nameChannel(&alarmPort->port(), QStringLiteral("Alarms"));
    nameChannel(&resultPort->port(), QStringLiteral("Results"));

    TimerAuto = named(new QTimer(this), "TimerAuto");
    TimerAuto->setInterval(kAlarmFallbackSeconds * 1000);
    TimerAutoResult = named(new QTimer(this), "TimerAutoResult");
    TimerAutoResult->setInterval(kResultFallbackSeconds * 1000);

    // Toggling either way reaches the same handler, which checks the box's state itself.
    onEvent(cAuto, &QCheckBox::toggled, [this] { cAutoClick(); });
    onEvent(cAutoResult, &QCheckBox::toggled, [this] { cAutoResultClick(); });
    onEvent(TimerAuto, &QTimer::timeout, [this] { TimerAutoTimer(); });
    onEvent(TimerAutoResult, &QTimer::timeout, [this] { TimerAutoResultTimer(); });
}

void TeGateway7AlarmsInstrumentFrame::buildHeader() {
    lVersion = label(pHeader, "lVersion", QStringLiteral("7"), 256, 40);
    QFont big = lVersion->font();
    big.setPixelSize(96);
    big.setBold(true);
    lVersion->setFont(big);
    lVersion->setStyleSheet(QStringLiteral("color: #2d4a6b"));
    lVersion->adjustSize();

    lPort = label(pHeader, "lPort", QStringLiteral("lPort Alarm"), 340, 40);
    ePort = make<QLineEdit>(pHeader, "ePort", QRect(340, 58, 90, 24), QStringLiteral("7500"));
    Label4 = label(pHeader, "Label4", QStringLiteral("lPort Result"), 444, 40);
    eResultPort = make<QLineEdit>(pHeader, "eResultPort", QRect(444, 58, 90, 24), QStringLiteral("7501"));
    lIP = label(pHeader, "lIP", QStringLiteral("lIP"), 340, 96);
    eIP = make<QLineEdit>(pHeader, "eIP", QRect(340, 114, 194, 24), QStringLiteral("127.0.0.1"));
    // Beside the peer's address rather than under it, so the panel shows whole on a small screen.
    addLocalAddress(pHeader, {548, 96}, QRect(548, 114, 130, 24), QStringLiteral("Local address"));
}

void TeGateway7AlarmsInstrumentFrame::buildBody() {
    QWidget* area = body();
    Label2 = label(area, "Label2", QStringLiteral("Log folder"), 12, 16);
    eFolder = make<QLineEdit>(area, "eFolder", QRect(160, 12, 380, 24),
                              QStringLiteral("\\zephlen\\logfiles\\egw7\\"));
    Label3 = label(area, "Label3", QStringLiteral("Log date (yyyyddmm)"), 12, 48);
    // The date is passed to TeGateway7Logs::list as typed, in the order the label gives.
    eDate = make<QLineEdit>(area, "eDate", QRect(160, 44, 120, 24), QStringLiteral("20190805"));
    Label5 = label(area, "Label5", QStringLiteral("Seconds alarm"), 12, 80);
    // Whole seconds, as typed; intervalMs turns them into the timer's milliseconds.
    secAlarm = make<QLineEdit>(area, "secAlarm", QRect(160, 76, 60, 24), QStringLiteral("2"));
    Label6 = label(area, "Label6", QStringLiteral("Seconds result"), 300, 80);
    secResult = make<QLineEdit>(area, "secResult", QRect(420, 76, 60, 24), QStringLiteral("30"));

    Label7 = label(area, "Label7", QStringLiteral("Alarms automatic"), 12, 124);
    cAuto = named(new QCheckBox(QStringLiteral("Automatic"), area), "cAuto");
    cAuto->move(160, 122);
    lTotAlarm = label(area, "lTotAlarm", QStringLiteral("-"), 300, 124);
    Label8 = label(area, "Label8", QStringLiteral("Results alarm"), 12, 156);
    cAutoResult = named(new QCheckBox(QStringLiteral("Automatic"), area), "cAutoResult");
    cAutoResult->move(160, 154);
    lTotResult = label(area, "lTotResult", QStringLiteral("-"), 300, 156);
    QFont bold = lTotAlarm->font();
    bold.setBold(true);
    for (QLabel* counter : {lTotAlarm, lTotResult}) {
        counter->setFont(bold);
        counter->setMinimumWidth(240);
    }
}

TClientChannel* TeGateway7AlarmsInstrumentFrame::newPort(const char* name, bool aAlarm) {
    // The box is chosen once here, but its text is read by the lambda whenever the channel asks,
    // so a port edited later is used.
    QLineEdit* portBox = aAlarm ? ePort : eResultPort;
    // Sent messages, the query answer included, are shown with the port's prefix.
    const QString prefix = aAlarm ? QStringLiteral("Alarm:") : QStringLiteral("result:");
    auto* port =
        new TClientChannel([this] { return eIP->text(); }, [portBox] { return portBox->text(); },
                           [this, prefix](const QString& aMessage, bool aRX, const QByteArray& aBytes,
                                          const QString& aAddress, quint16 aPort) {
                               // Received text is logged as it is; sent text gets the prefix, for
                               // example "Alarm:" followed by the message.
                               ScriviMemo(aRX ? aMessage : prefix + aMessage, aRX, aBytes, aAddress, aPort);
                           },
                           this);
    port->setObjectName(QLatin1String(name));
    port->enableHl7Faults();
    // Answered through SendMessage, so the answer also refreshes the counter.
    port->setOnReceived([this, aAlarm](const QString& aReceived) {
        // Any other received message is ignored. A query gets an acknowledgement built for the
        // current clock time, sent on the same channel.
        if (TMllp::isQuery(aReceived)) SendMessage(TMllp::queryAcknowledgement(TClock::now()), aAlarm);
    });
    return port;
}

void TeGateway7AlarmsInstrumentFrame::startDevice() {
    setEnabledTick(true);
    // setChecked emits toggled only on a change, so a box that is already ticked does not reload
    // its list.
    cAuto->setChecked(true);
    cAutoResult->setChecked(true);
}

void TeGateway7AlarmsInstrumentFrame::stopDevice() {
    // Unticking first stops both timers through CheckAlarmResult, so no replay sends on a port
    // being closed.
    cAuto->setChecked(false);
    cAutoResult->setChecked(false);
    alarmPort->port().close();
    resultPort->port().close();
    setEnabledTick(false);
}

void TeGateway7AlarmsInstrumentFrame::cAutoClick() {
    CheckAlarmResult(true);
}

void TeGateway7AlarmsInstrumentFrame::cAutoResultClick() {
    CheckAlarmResult(false);
}

void TeGateway7AlarmsInstrumentFrame::CheckAlarmResult(bool aAlarm) {
    QTimer* timer = aAlarm ? TimerAuto : TimerAutoResult;
    // An unticked box only stops the timer; the list and the counters are kept.
    if (!(aAlarm ? cAuto : cAutoResult)->isChecked()) {
        timer->stop();
        return;
    }
    // Reloading sets the position back to 0, so the replay starts again at the first message.
    loadList(aAlarm);
    showCounter(aAlarm);
    // The interval is read now, so a seconds box edited later takes effect only when the box is
    // ticked again.
    const QString seconds = (aAlarm ? secAlarm : secResult)->text();
    timer->setInterval(
        TeGateway7Logs::intervalMs(seconds, aAlarm ? kAlarmFallbackSeconds : kResultFallbackSeconds));
    timer->start();
}

void TeGateway7AlarmsInstrumentFrame::loadList(bool aAlarm) {
    QStringList& list = aAlarm ? SLAlarm : SLResult;
    qint32& total = aAlarm ? fTotAlarm : fTotResult;
    // List, total, position and label are cleared first, so a failure partway leaves only what
    // this load read.
    list.clear();
    total = 0;
    (aAlarm ? fCurAlarm : fCurResult) = 0;
    (aAlarm ? lTotAlarm : lTotResult)->clear();
    const QString prefix =
        QLatin1String(aAlarm ? TeGateway7Logs::kAlarmPrefix : TeGateway7Logs::kResultPrefix);
    try {
        const QString folder = TeGateway7Logs::completeFolder(eFolder->text());
        ScriviMemo(QStringLiteral("Filter:") + prefix, false);
        for (const TeGateway7Logs::TEntry& entry : TeGateway7Logs::list(folder, prefix, eDate->text())) {
            // Every entry is logged, directories included, before the ones that are not files are
            // skipped.
            ScriviMemo(QStringLiteral("Filename:") + entry.name, false);
            if (!entry.isFile) continue;
            for (const QString& message : TeGateway7Logs::readMessages(entry.path)) {
                list << message;
                // total counts messages, not files: two files of 3 and 4 messages give 7.
                ++total;
            }
        }
    } catch (const TError& error) {
        // A log that cannot be read ends the loading without a message; what was read stays.
        noteError(error.text());
    }
}

void TeGateway7AlarmsInstrumentFrame::TimerAutoTimer() {
    replayNext(true);
}

void TeGateway7AlarmsInstrumentFrame::TimerAutoResultTimer() {
    replayNext(false);
}

void TeGateway7AlarmsInstrumentFrame::replayNext(bool aAlarm) {
    QTimer* timer = aAlarm ? TimerAuto : TimerAutoResult;
    const QStringList& list = aAlarm ? SLAlarm : SLResult;
    qint32& current = aAlarm ? fCurAlarm : fCurResult;
    // Off while it sends: a refused message leaves this replay stopped until its box is ticked again.
    timer->stop();
    // current runs from 1 to the list's size. With 3 messages it goes 1, 2, 3, 1; with an empty
    // list it becomes 1 and nothing is sent.
    if (++current > list.size()) current = 1;
    if (!list.isEmpty()) SendMessage(list.at(current - 1), aAlarm);
    // Restarted after the send, so the interval counts from the end of the send.
    timer->start();
}

// Connects only the chosen channel; the other keeps its state.
void TeGateway7AlarmsInstrumentFrame::ConnectPort(bool aAlarm) {
    (aAlarm ? alarmPort : resultPort)->ConnectPort();
}

// Replays and query answers alike go through here. The position shown does not change for an
// answer.
void TeGateway7AlarmsInstrumentFrame::SendMessage(const QString& aMessage, bool aAlarm) {
    (aAlarm ? alarmPort : resultPort)->SendMessage(aMessage);
    showCounter(aAlarm);
}

void TeGateway7AlarmsInstrumentFrame::showCounter(bool aAlarm) {
    // The label text comes from TeGateway7Logs, built from the position and the total; just after
    // loadList it is built for position 0.
    if (aAlarm)
        lTotAlarm->setText(TeGateway7Logs::alarmCounter(fCurAlarm, fTotAlarm));
    else
        lTotResult->setText(TeGateway7Logs::resultCounter(fCurResult, fTotResult));
}
