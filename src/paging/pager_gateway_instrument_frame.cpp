/*
 * Builds a pager gateway panel that sends alarm, silence, heartbeat, monitor and cancel messages
 * to a configured IP and port. It works in a manual mode with editable fields or a folder mode
 * that replays captured alarms. Every send goes through sendAfterPause, which checks sizes and
 * hands the header text and a callback that sends the body to TPagerSendQueue. In folder mode
 * LoadAlarmMemory scans files into fAlarmsList and fCodeAlarms, and startAutomatic then runs
 * TimerAlarm, whose ticks pick alarms in code order. The settings file stores the values of
 * settingsControls in a fixed order that ReadConfiguration and Button6Click share.
 */
#include "paging/pager_gateway_instrument_frame.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QScopeGuard>

#include "core/client_channel.h"
#include "core/string_utils.h"
#include "core/text_lines.h"
#include "core/wait_form.h"
#include "core/widgets.h"
#include "paging/pager_alarm_folder.h"
#include "paging/pager_protocol.h"
#include "paging/pager_send_queue.h"
#include "paging/pager_settings.h"
#include "paging/pager_templates.h"
#include "paging/pager_trace.h"
#include "platform/app_context.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/error_reporter.h"
#include "platform/socket_port.h"
#include "platform/win1252.h"

namespace {

// Bytes of the port's output buffer; sendAfterPause refuses a request whose header or body alone
// exceeds it.
constexpr int kOutputBuffer = 10000;
constexpr int kHeartBeatInterval = 10000;
// Monitor lines go out 100 ms after the click and then 4000 ms after the first; TimerMonitorTimer
// tells them apart by the timer's interval.
constexpr int kMonitorFirst = 100;
constexpr int kMonitorSecond = 4000;
// The scan keeps at most this many alarms in memory.
constexpr qsizetype kMaxAlarms = 5000;

// Header template of manual and fixed sends; automatic alarms use "Memohttp2" instead.
const QString kHttp = QStringLiteral("MemoHttp");
const QString kTimeFormat = QStringLiteral("hh:mm:ss.zzz");
const QString kWaitsForScan = QStringLiteral(
    "Automatic alarms start after the alarm folder is scanned: enable the panel in folder mode");

template <class Box>
Box* newBox(const QString& caption, QWidget* parent, const char* name, int x, int y, bool checked) {
    auto* box = make<Box>(parent, name, at(x, y), caption);
    box->setChecked(checked);
    return box;
}

// A titled pair of radio buttons side by side.
QGroupBox* newChoice(const QString& title, QWidget* parent, const char* name, const QRect& geometry,
                     QRadioButton*& first, QRadioButton*& second) {
    // The buttons are made without a parent; adding them to the row layout puts them in the group.
    auto* group = make<QGroupBox>(parent, name, geometry, title);
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(8, 2, 8, 2);
    row->addWidget(first);
    row->addWidget(second);
    return group;
}

void setBold(QWidget* control) {
    QFont font = control->font();
    font.setBold(true);
    control->setFont(font);
}

}  // namespace

TPagerGatewayInstrumentFrame::TPagerGatewayInstrumentFrame(const QString& aName, QWidget* parent)
    : TInstrumentFrame(aName, parent) {
    resize(770, 485);
    setPicture(QStringLiteral(":/pictures/pager_gateway.svg"));
    buildHeader();
    buildStatus();
    buildBody();
    buildDebugButtons();

    // The channel reads the IP and port texts through these functions, so it sees them as they are
    // when it asks, not as they were at construction. Every message it reports is passed to
    // ScriviMemo.
    alarmPort = new TClientChannel(
        [this] { return eIP->text(); }, [this] { return ePort->text(); },
        [this](const QString& aMessage, bool aRX, const QByteArray& aBytes, const QString& aAddress,
               quint16 aPort) { ScriviMemo(aMessage, aRX, aBytes, aAddress, aPort); },
        this);
    alarmPort->setObjectName(QStringLiteral("alarmPort"));
    nameChannel(&alarmPort->port(), QStringLiteral("Alarms"));
    // Set before any send, as sendAfterPause measures requests against this size.
    alarmPort->port().setOutputBufferSize(kOutputBuffer);
    fQueue = named(new TPagerSendQueue([this](const QString& aMessage) { SendMessage(aMessage); }, this),
                   "fQueue");
    connect(&alarmPort->port(), &TSocketPort::connected, fQueue, &TPagerSendQueue::headerOnWire);
    // A failed connection is told to the queue before the error is shown.
    alarmPort->port().setOnFailure([this](const QString& aText) {
        fQueue->connectionFailed();
        reportError(aText);
    });

    TimerHeartBeat = named(new QTimer(this), "TimerHeartBeat");
    TimerHeartBeat->setInterval(kHeartBeatInterval);
    TimerMonitor = named(new QTimer(this), "TimerMonitor");
    TimerAlarm = named(new QTimer(this), "TimerAlarm");
    // Thirty seconds only until startAutomatic sets the interval from the Sec field.
    TimerAlarm->setInterval(30 * 1000);
    // Last, once every button and all three timers exist.
    connectHandlers();
}

void TPagerGatewayInstrumentFrame::buildHeader() {
    lPort = label(pHeader, "lPort", QStringLiteral("Port"), 280, 10);
    ePort = make<QLineEdit>(pHeader, "ePort", QRect(280, 28, 70, 24), QStringLiteral("8080"));
    lIP = label(pHeader, "lIP", QStringLiteral("IP"), 360, 10);
    eIP = make<QLineEdit>(pHeader, "eIP", QRect(360, 28, 130, 24), QStringLiteral("127.0.0.1"));
    Button6 =
        make<QPushButton>(pHeader, "Button6", QRect(560, 26, 180, 28), QStringLiteral("SAVE CONFIGURATION"));
    sManualy = newBox<QCheckBox>(QStringLiteral("Manualy"), pHeader, "sManualy", 280, 64, true);
    rbVers1 = newBox<QRadioButton>(QStringLiteral("UGv01"), pHeader, "rbVers1", 380, 64, false);
    // Kept hidden: only its value goes to the settings file, and ReadConfiguration ticks rbVers2
    // after reading it.
    rbVers1->hide();
    rbVers2 = newBox<QRadioButton>(QStringLiteral("UGv02"), pHeader, "rbVers2", 380, 64, true);
    addLocalAddress(pHeader, {476, 68}, QRect(560, 64, 180, 24), QStringLiteral("Local address"));

    lFolder = label(pHeader, "lFolder", QStringLiteral("Folder Alarms"), 280, 102);
    EditALarm = make<QLineEdit>(pHeader, "EditALarm", QRect(380, 98, 360, 24),
                                QStringLiteral("C:\\Zephlen\\LOGNK\\BERLINO\\"));
    cImage = newBox<QCheckBox>(QStringLiteral("Only images"), pHeader, "cImage", 380, 130, true);
    CheckBoxAlarm =
        newBox<QCheckBox>(QStringLiteral("Use the folder"), pHeader, "CheckBoxAlarm", 500, 130, true);
    lFilter = label(pHeader, "lFilter", QStringLiteral("Filter Beds"), 280, 160);
    eFilter = make<QLineEdit>(pHeader, "eFilter", QRect(380, 156, 360, 24), QString());
    lExclude = label(pHeader, "lExclude", QStringLiteral("Exclude Alarms"), 280, 192);
    Exclude = make<QLineEdit>(pHeader, "Exclude", QRect(380, 188, 170, 24), QStringLiteral("MULTIFORM,VPC"));
    lTotal = label(pHeader, "lTotal", QStringLiteral("Total Alarms"), 566, 192);
    eTotal = make<QLineEdit>(pHeader, "eTotal", QRect(646, 188, 44, 24), QStringLiteral("1"));
    eTotal->setReadOnly(true);
    EditInc = make<QLineEdit>(pHeader, "EditInc", QRect(696, 188, 44, 24), QStringLiteral("1"));
    EditInc->setToolTip(QStringLiteral("Position of the last folder alarm sent"));
    // Hidden to match the manual mode sManualy starts in; sManualyClick sets both sides later.
    for (QWidget* control : folderControls()) control->hide();
}

void TPagerGatewayInstrumentFrame::buildStatus() {
    pStatus = named(new QFrame(pMain), "pStatus");
    pStatus->setFixedHeight(40);
    LabelAlarm = label(pStatus, "LabelAlarm", QStringLiteral("-"), 40, 2);
    LabelAlarm->resize(720, 18);
    setBold(LabelAlarm);
    labelAuto = label(pStatus, "labelAuto", QStringLiteral("-"), 40, 20);
    labelAuto->resize(720, 18);
    // Under the header in both modes: folder mode hides the body.
    static_cast<QBoxLayout*>(pMain->layout())->insertWidget(1, pStatus);
}

void TPagerGatewayInstrumentFrame::buildBody() {
    QWidget* area = body();
    captionedEdits(area,
                   {
                       {&lBed, &eBed, "BED NAME", "lBed", "eBed", "IPS4"},
                       {&lName, &eName, "NAME", "lName", "eName", "SELO PRAN"},
                       {&lPatID, &ePatID, "PAT ID", "lPatID", "ePatID", "12345"},
                       {&lAlarm, &eAlarm, "ALARM", "lAlarm", "eAlarm", "Asystole"},
                       {&lBedID, &eBedID, "BED ID", "lBedID", "eBedID", "542621195"},
                       {&lDep, &eDep, "DEPARTMENT", "lDep", "eDep", ""},
                   },
                   12, 8, 110, 160, 26);

    rbStart = named(new QRadioButton(QStringLiteral("Start")), "rbStart");
    rbStop = named(new QRadioButton(QStringLiteral("Stop")), "rbStop");
    rgStatus = newChoice(QStringLiteral("Status"), area, "rgStatus", QRect(290, 4, 180, 48), rbStart, rbStop);
    rbStart->setChecked(true);
    rbImageNo = named(new QRadioButton(QStringLiteral("No")), "rbImageNo");
    rbImageYes = named(new QRadioButton(QStringLiteral("Yes")), "rbImageYes");
    rgImage =
        newChoice(QStringLiteral("Image"), area, "rgImage", QRect(290, 58, 180, 48), rbImageNo, rbImageYes);
    rbImageYes->setChecked(true);
    bSendAlarm = make<QPushButton>(area, "bSendAlarm", QRect(290, 116, 86, 28), QStringLiteral("Alarm"));
    bSilence = make<QPushButton>(area, "bSilence", QRect(384, 116, 86, 28), QStringLiteral("Silence"));

    AutoAlarm = newBox<QCheckBox>(QStringLiteral("Send automatic Alarm"), area, "AutoAlarm", 492, 8, false);
    AutoHeartBeat =
        newBox<QCheckBox>(QStringLiteral("Send automatic HeartBeat"), area, "AutoHeartBeat", 492, 34, false);
    lSec = label(area, "lSec", QStringLiteral("Sec automatic"), 492, 60);
    Sec = make<QLineEdit>(area, "Sec", QRect(600, 56, 60, 24), QStringLiteral("30"));
    lMaxBed = label(area, "lMaxBed", QStringLiteral("Max Beds"), 492, 88);
    MaxBed = make<QLineEdit>(area, "MaxBed", QRect(600, 84, 60, 24), QStringLiteral("8"));
    lBedNum = label(area, "lBedNum", QStringLiteral("lBedNum"), 492, 116);
    EditBed = make<QLineEdit>(area, "EditBed", QRect(600, 112, 60, 24), QString());
    // At the right, under the automatic sends, so the panel shows whole on a small screen.
    lStatus = label(area, "lStatus", QStringLiteral("STATUS CODE"), 492, 148);
    cStatus = named(new QComboBox(area), "cStatus");
    cStatus->addItems(TPagerProtocol::statusEntries());
    cStatus->setGeometry(600, 144, 160, 24);

    // The controls the settings file keeps are shown in bold.
    for (QWidget* control :
         std::initializer_list<QWidget*>{cbEnabled, ePort, eIP, EditALarm, Sec, AutoAlarm, AutoHeartBeat,
                                         rbVers1, rbVers2, Exclude, cImage, eFilter, sManualy})
        setBold(control);
}

void TPagerGatewayInstrumentFrame::buildDebugButtons() {
    struct TButton {
        QPushButton** button;
        const char* caption;
        const char* name;
    };
    const TButton buttons[] = {
        {&btnAll, "ALL", "btnAll"},
        {&SIL, "SIL", "SIL"},
        {&btnSpO2, "StartSpO2", "btnSpO2"},
        {&btnSpO2stop, "StopSpO2", "btnSpO2stop"},
        {&btnVPC, "StartVPC", "btnVPC"},
        {&btnVPCStop, "StopVPC", "btnVPCStop"},
        {&btnVitrac, "StartVitrac", "btnVitrac"},
        {&btnVitracStop, "StopVitrac", "btnVitracStop"},
        {&SendCancel, "CancelPagerNotification", "SendCancel"},
        {&bMonitor, "Monitor Norvane", "bMonitor"},
        {&btnAlarmCancel, "Alarm prima del Silence", "btnAlarmCancel"},
        {&SendHeart, "HeartBeat", "SendHeart"},
        {&btnSilenceAlarm, "Silence Alarm", "btnSilenceAlarm"},
    };
    constexpr int kColumns = 4;
    int i = 0;
    for (const TButton& entry : buttons) {
        // Four buttons a row, 184 px apart, with 32 px between rows: the sixth button, i = 5, sits
        // in column 1 and row 1 at (196, 244).
        const QRect geometry(12 + (i % kColumns) * 184, 212 + (i / kColumns) * 32, 176, 28);
        *entry.button = make<QPushButton>(body(), entry.name, geometry, QLatin1String(entry.caption));
        ++i;
    }
    // Shown only when cbEnabledClick finds "debug" as the first program argument.
    for (QWidget* control : debugControls()) control->hide();
}

void TPagerGatewayInstrumentFrame::connectHandlers() {
    const std::pair<QPushButton*, void (TPagerGatewayInstrumentFrame::*)()> clicks[] = {
        {bSendAlarm, &TPagerGatewayInstrumentFrame::bSendAlarmClick},
        {bSilence, &TPagerGatewayInstrumentFrame::bSilenceClick},
        {btnAll, &TPagerGatewayInstrumentFrame::btnAllClick},
        {SIL, &TPagerGatewayInstrumentFrame::SILClick},
        {btnSpO2, &TPagerGatewayInstrumentFrame::btnSpO2Click},
        {btnSpO2stop, &TPagerGatewayInstrumentFrame::btnSpO2stopClick},
        {btnVPC, &TPagerGatewayInstrumentFrame::btnVPCClick},
        {btnVPCStop, &TPagerGatewayInstrumentFrame::btnVPCStopClick},
        {btnVitrac, &TPagerGatewayInstrumentFrame::btnVitracClick},
        {btnVitracStop, &TPagerGatewayInstrumentFrame::btnVitracStopClick},
        {SendCancel, &TPagerGatewayInstrumentFrame::SendCancelClick},
        {bMonitor, &TPagerGatewayInstrumentFrame::bMonitorClick},
        {btnAlarmCancel, &TPagerGatewayInstrumentFrame::btnAlarmCancelClick},
        {SendHeart, &TPagerGatewayInstrumentFrame::SendHeartClick},
        {btnSilenceAlarm, &TPagerGatewayInstrumentFrame::btnSilenceAlarmClick},
        {Button6, &TPagerGatewayInstrumentFrame::Button6Click},
    };
    // Each click runs its handler through the member pointer copied into the lambda.
    for (const auto& [button, handler] : clicks)
        onEvent(button, &QPushButton::clicked, [this, handler = handler] { (this->*handler)(); });
    // toggled, not clicked: a tick set by the settings file runs the handler as well.
    onEvent(AutoAlarm, &QCheckBox::toggled, [this] { AutoAlarmClick(); });
    onEvent(AutoHeartBeat, &QCheckBox::toggled, [this] { AutoHeartBeatClick(); });
    onEvent(sManualy, &QCheckBox::toggled, [this] { sManualyClick(); });
    onEvent(TimerHeartBeat, &QTimer::timeout, [this] { TimerHeartBeatTimer(); });
    onEvent(TimerMonitor, &QTimer::timeout, [this] { TimerMonitorTimer(); });
    onEvent(TimerAlarm, &QTimer::timeout, [this] { TimerAlarmTimer(); });
}

QList<QWidget*> TPagerGatewayInstrumentFrame::debugControls() const {
    return {btnAll,          SIL,           btnSpO2,    btnSpO2stop, btnVPC,         btnVPCStop,
            btnVitrac,       btnVitracStop, SendCancel, bMonitor,    btnAlarmCancel, SendHeart,
            btnSilenceAlarm, lMaxBed,       MaxBed,     lBedNum,     EditBed};
}

QList<QWidget*> TPagerGatewayInstrumentFrame::folderControls() const {
    return {cImage, lFolder, EditALarm, CheckBoxAlarm, lFilter, eFilter,
            lTotal, eTotal,  lExclude,  Exclude,       EditInc};
}

// ---- connection and the send discipline ----

void TPagerGatewayInstrumentFrame::ConnectPort() {
    alarmPort->ConnectPort();
}

void TPagerGatewayInstrumentFrame::SendMessage(const QString& aMessage) {
    alarmPort->SendMessage(aMessage);
}

bool TPagerGatewayInstrumentFrame::sendAfterPause(const QString& header, const QString& bodyAsSent,
                                                  std::function<void()> afterPause, const QString& key) {
    // Sizes are counted in Windows-1252 bytes. Example: with the 10000-byte buffer, a body of
    // 12000 bytes is refused and reported, nothing of it is queued, and the call returns false.
    const QString headerText = TPagerTemplates::asText(header);
    const qsizetype headerBytes = TWin1252::encode(headerText).size();
    const qsizetype bodyBytes = TWin1252::encode(bodyAsSent).size();
    const int buffer = alarmPort->port().outputBufferSize();
    if (headerBytes > buffer || bodyBytes > buffer) {
        reportError(
            QStringLiteral("Cannot send a request of %1 header bytes and %2 body bytes: each must fit "
                           "the output buffer of %3 bytes. Nothing of it was sent.")
                .arg(headerBytes)
                .arg(bodyBytes)
                .arg(buffer));
        return false;
    }
    // The key goes with the request so TimerAlarmTimer can ask the queue whether a tick of its own
    // still waits.
    fQueue->enqueue(headerText, std::move(afterPause), key);
    return true;
}

void TPagerGatewayInstrumentFrame::sendFixed(const QString& name, int line) {
    // A positive line number sends that one line of the template; otherwise the whole template
    // text.
    const QString body = line > 0 ? TPagerTemplates::oneLine(name, line) : TPagerTemplates::asText(name);
    sendAfterPause(kHttp, body, [this, body] { SendMessage(body); });
}

// ---- manual alarm ----

void TPagerGatewayInstrumentFrame::AlarmManualy(const QString& aTemplate) {
    // The body is filled from the fields now; fLastAlarm and the status label change only when the
    // queue runs the callback that sends it.
    const QString lMessage = TPagerProtocol::fillManual(
        aTemplate,
        {eBed->text(), eName->text(), ePatID->text(), eAlarm->text(), eBedID->text(), eDep->text()},
        cStatus->currentText());
    sendAfterPause(kHttp, lMessage, [this, lMessage] {
        fLastAlarm = TPagerProtocol::requestId(lMessage);
        SendMessage(lMessage);
        LabelAlarm->setText(TClock::now().toString(kTimeFormat) + QLatin1Char('|') +
                            TPagerProtocol::labelDescription(lMessage));
    });
}

void TPagerGatewayInstrumentFrame::bSendAlarmClick() {
    if (rbStop->isChecked())
        AlarmManualy(TPagerTemplates::oneLine(QStringLiteral("memoMan"), 2));
    else if (rbImageYes->isChecked())
        AlarmManualy(TPagerTemplates::joined(QStringLiteral("MemoImg")));
    else
        AlarmManualy(TPagerTemplates::joined(QStringLiteral("MemoAlarm")));
}

void TPagerGatewayInstrumentFrame::bSilenceClick() {
    AlarmManualy(TPagerTemplates::oneLine(QStringLiteral("memoMan"), rbStart->isChecked() ? 3 : 4));
}

// ---- fixed templates ----

void TPagerGatewayInstrumentFrame::btnAllClick() {
    sendFixed(QStringLiteral("MemoAll"));
}

void TPagerGatewayInstrumentFrame::SILClick() {
    sendFixed(QStringLiteral("MemoSil"));
}

void TPagerGatewayInstrumentFrame::btnSpO2Click() {
    sendFixed(QStringLiteral("MemoStartSpO2"));
}

void TPagerGatewayInstrumentFrame::btnSpO2stopClick() {
    sendFixed(QStringLiteral("MemoStopSpO2"));
}

void TPagerGatewayInstrumentFrame::btnVPCClick() {
    sendFixed(QStringLiteral("MemoStartVPC"));
}

void TPagerGatewayInstrumentFrame::btnVPCStopClick() {
    sendFixed(QStringLiteral("MemoStopVPC"));
}

void TPagerGatewayInstrumentFrame::btnVitracClick() {
    sendFixed(QStringLiteral("MemoStartVitrac"));
}

void TPagerGatewayInstrumentFrame::btnVitracStopClick() {
    sendFixed(QStringLiteral("MemoStopVitrac"));
}

void TPagerGatewayInstrumentFrame::btnSilenceAlarmClick() {
    sendFixed(QStringLiteral("MemoSilence"), 1);
}

void TPagerGatewayInstrumentFrame::btnAlarmCancelClick() {
    // Sends the same line as the Silence Alarm button.
    sendFixed(QStringLiteral("MemoSilence"), 1);
}

void TPagerGatewayInstrumentFrame::SendCancelClick() {
    const QString lTemplate = TPagerTemplates::asText(QStringLiteral("MemoCancelPagerNotification"));
    // The id is taken when the body goes out: an alarm queued before the cancel is the one cancelled.
    // Its size is judged with the id known now.
    sendAfterPause(kHttp, QString(lTemplate).replace(QLatin1String("%1"), fLastAlarm), [this, lTemplate] {
        SendMessage(QString(lTemplate).replace(QLatin1String("%1"), fLastAlarm));
    });
}

void TPagerGatewayInstrumentFrame::SendHeartClick() {
    sendFixed(QStringLiteral("MemoHeartBeat2"));
}

// ---- heartbeat and monitor pair ----

void TPagerGatewayInstrumentFrame::AutoHeartBeatClick() {
    if (AutoHeartBeat->isChecked())
        TimerHeartBeat->start();
    else
        TimerHeartBeat->stop();
}

void TPagerGatewayInstrumentFrame::TimerHeartBeatTimer() {
    const QString body = TPagerTemplates::asText(QStringLiteral("MemoHeartBeat2"));
    // Tagged with the heartbeat timer's name as the queue key.
    sendAfterPause(
        kHttp, body, [this, body] { SendMessage(body); }, TimerHeartBeat->objectName());
}

void TPagerGatewayInstrumentFrame::bMonitorClick() {
    TimerMonitor->setInterval(kMonitorFirst);
    TimerMonitor->start();
}

void TPagerGatewayInstrumentFrame::TimerMonitorTimer() {
    // Stopped first: each tick sends one line, and only the first line's send restarts the timer
    // for the second.
    TimerMonitor->stop();
    // stop() leaves the interval as it was, so 100 means this is the first of the pair.
    const bool first = TimerMonitor->interval() == kMonitorFirst;
    const QString line = TPagerTemplates::oneLine(QStringLiteral("MemoMonitor"), first ? 1 : 2);
    sendAfterPause(
        kHttp, line,
        [this, first, line] {
            SendMessage(line);
            LabelAlarm->setText(line);
            if (!first) return;
            TimerMonitor->setInterval(kMonitorSecond);
            TimerMonitor->start();
        },
        TimerMonitor->objectName());
}

// ---- alarms from the folder ----

void TPagerGatewayInstrumentFrame::LoadAlarmMemory() {
    // Each admitted file lets the window repaint; a scan started from in there would pull
    // the lists away under this one.
    if (fScanning) return;
    fScanning = true;
    // The code cycle restarts at its first code with each scan.
    fCurrentCodeAlarm = 0;
    const QPointer<TfrmWait> wait = TfrmWait::instance();
    if (wait) wait->show();
    // Shared by the normal end and the guard below: it hides the wait window and lets the next
    // scan run.
    const auto close = [this, wait] {
        if (wait) wait->hide();
        fScanning = false;
    };
    // An unreadable file ends the scan; the wait window goes all the same.
    auto onError = qScopeGuard(close);
    // Only the alarm texts are cleared here; the codes are cleared by cbEnabledClick.
    fAlarmsList.clear();
    // A missing folder is reported, but the scan goes on, lists no file and still starts the
    // automatic sends.
    if (!TPagerAlarmFolder::exists(EditALarm->text()))
        reportError(QStringLiteral("The alarm folder %1 does not exist: no alarm can be sent from it")
                        .arg(EditALarm->text()));
    QString copyRegister;
    // processEvents below may destroy this panel, so the loop checks this pointer after it.
    const QPointer<TPagerGatewayInstrumentFrame> alive(this);
    for (const QString& name : TPagerAlarmFolder::list(EditALarm->text())) {
        // Once 5000 alarms are kept, any further file ends the scan with a message, admitted or
        // not.
        if (fAlarmsList.size() >= kMaxAlarms) {
            reportError(QStringLiteral("Only the first %1 alarms of the folder are kept").arg(kMaxAlarms));
            break;
        }
        if (!admitFile(name, copyRegister)) continue;
        const QString count = QString::number(fAlarmsList.size());
        eTotal->setText(count);
        if (wait) wait->setMessage(QStringLiteral("Load alarms ") + count);
        QCoreApplication::processEvents();
        if (!alive) {
            // Once the panel is gone, only the wait window, held by its own guarded pointer, may
            // be touched.
            onError.dismiss();
            if (wait) wait->hide();
            return;
        }
    }
    onError.dismiss();
    close();
    fFirstTime = false;
    // fromScan keeps startAutomatic from starting another scan when the list is empty.
    startAutomatic(true);
}

bool TPagerGatewayInstrumentFrame::admitFile(const QString& name, QString& copyRegister) {
    const QStringList lines =
        TPagerAlarmFolder::readLines(TPagerAlarmFolder::filePath(EditALarm->text(), name));
    const QString text = TPagerAlarmFolder::alarmText(lines);
    // The image rule looks at the last line; an empty file passes an empty one.
    if (!TPagerAlarmFolder::admits(text, lines.isEmpty() ? QString() : lines.last(),
                                   {cImage->isChecked(), Exclude->text(), eFilter->text()}))
        return false;
    const QString description = TPagerProtocol::description(text);
    TPagerAlarmFolder::addCode(fCodeAlarms, fCodeAlarmsList, TPagerProtocol::alarmCode(description));
    fAlarmsList << text;
    // In copy mode the first file with each new description is copied to the trace folder, once
    // per scan; the register is a substring test, like the code list.
    if (isCopy && !description.isEmpty() && !copyRegister.contains(description)) {
        copyRegister += QLatin1Char('|') + description;
        TTextLines::writeFile(TPagerTrace::folder() + QLatin1Char('/') + name, lines);
    }
    return true;
}

void TPagerGatewayInstrumentFrame::AutoAlarmClick() {
    startAutomatic(false);
}

void TPagerGatewayInstrumentFrame::startAutomatic(bool fromScan) {
    // ReadConfiguration sets fFirstTime, so a tick restored from the settings file ends here until
    // a scan completes.
    if (fFirstTime) {
        // The switch waits for the first scan; a user who ticks it meanwhile is told why nothing goes.
        labelAuto->setText(AutoAlarm->isChecked() ? kWaitsForScan : QString());
        return;
    }
    const QDateTime now = TClock::now();
    // Seeded from the current milliseconds, so each start gives another bed order.
    fRandom.seed(static_cast<quint32>(now.toMSecsSinceEpoch()));
    TPagerTrace::clear(now.date());
    // Cleared so each tick draws a random bed.
    EditBed->clear();
    const int seconds = TPagerProtocol::automaticSeconds(Sec->text());
    TimerAlarm->setInterval(seconds * 1000);
    const bool running = AutoAlarm->isChecked();
    if (running)
        TimerAlarm->start();
    else
        TimerAlarm->stop();
    if (running) {
        // An empty list is scanned first. When that scan completes it calls startAutomatic(true),
        // which already sends a tick before the one below.
        if (fAlarmsList.isEmpty() && !fromScan) LoadAlarmMemory();
        TimerAlarmTimer();
    }
    labelAuto->setText(running ? QStringLiteral("Timer active, each %1 secs").arg(seconds) : QString());
}

void TPagerGatewayInstrumentFrame::TimerAlarmTimer() {
    const bool fromFolder = CheckBoxAlarm->isChecked();
    // Folder mode with nothing loaded sends nothing and says so.
    if (fromFolder && fAlarmsList.isEmpty()) {
        LabelAlarm->setText(QStringLiteral("No alarm loaded from the folder: nothing sent"));
        return;
    }
    // A tick due while the last one still waits falls together with it, and takes no alarm.
    if (fQueue->holds(TimerAlarm->objectName())) return;
    const QString fixed = EditBed->text();
    // A bed typed in EditBed is used as given; otherwise randomBed draws from 0 to MaxBed − 1. Bed
    // 0 becomes 1, so with MaxBed 8 both draws 0 and 1 give bed 1.
    int bed = fixed.isEmpty() ? randomBed() : TPagerProtocol::leadingInteger(fixed);
    if (bed == 0) bed = 1;
    // The alarm is chosen before its header goes, so one too large for the buffer is refused whole.
    auto [alarm, position] =
        fromFolder ? GetAlarm()
                   : std::pair{TPagerTemplates::oneLine(QStringLiteral("MemoSendPagerNotification2"), 1), 0};
    // The size check puts zeros in place of the time, twelve characters like the output of
    // "hh:mm:ss.zzz". The body sent later with the real time therefore measures the same.
    const QString asSent = TPagerProtocol::rewriteAutomatic(alarm, TPagerProtocol::bedText(bed),
                                                            QString(kTimeFormat.size(), '0'));
    const bool queued = sendAfterPause(
        QStringLiteral("Memohttp2"), asSent, [this, bed, alarm = alarm] { sendAutomatic(bed, alarm); },
        TimerAlarm->objectName());
    // Only a queued folder alarm moves the position shown in EditInc.
    if (queued && position > 0) EditInc->setText(QString::number(position));
}

int TPagerGatewayInstrumentFrame::randomBed() {
    const int range = TPagerProtocol::leadingInteger(MaxBed->text());
    // bounded(range) returns from 0 to range − 1; a MaxBed of 0 or less gives 0.
    return range > 0 ? static_cast<int>(fRandom.bounded(range)) : 0;
}

void TPagerGatewayInstrumentFrame::sendAutomatic(int bed, const QString& alarm) {
    const QDateTime now = TClock::now();
    const QString time = now.toString(kTimeFormat);
    // Rewritten again with the time of sending; bed and alarm were fixed when queued.
    const QString lAlarm = TPagerProtocol::rewriteAutomatic(alarm, TPagerProtocol::bedText(bed), time);
    // Kept for SendCancelClick, which reads it when its own body goes out.
    fLastAlarm = TPagerProtocol::requestId(lAlarm);
    SendMessage(lAlarm);
    const QString description = TPagerProtocol::description(lAlarm);
    TPagerTrace::append(now.date(), time, description);
    LabelAlarm->setText(time + QLatin1Char('|') + description);
}

// Returns the alarm and its 1-based position. With codes A and B, calls give the first alarm
// holding A, then the first holding B, then A again. An empty code, or one no alarm holds, gives
// the first alarm.
std::pair<QString, int> TPagerGatewayInstrumentFrame::GetAlarm() {
    // Alarms whose descriptions gave no code: there is no cycle to follow.
    if (fCodeAlarms.isEmpty()) return {fAlarmsList.first(), 1};
    // Checked before each use, as the code list may be shorter than when the index last advanced.
    if (fCurrentCodeAlarm >= fCodeAlarms.size()) fCurrentCodeAlarm = 0;
    const int found = TPagerAlarmFolder::firstWith(fAlarmsList, fCodeAlarms.at(fCurrentCodeAlarm++));
    const int index = found < 0 ? 0 : found;
    return {fAlarmsList.at(index), index + 1};
}

// ---- settings file, activation and layout ----

QString TPagerGatewayInstrumentFrame::settingsPath(TAppContext::TFileUse use) const {
    return TAppContext::pathOrUserData(TPagerSettings::pathFor(TAppContext::executablePath()), use);
}

QList<QWidget*> TPagerGatewayInstrumentFrame::settingsControls() const {
    // The order is the file's order, seventeen values; ReadConfiguration and Button6Click both go
    // by index, so reordering or inserting breaks files already saved.
    return {cbEnabled, ePort,   eIP,      EditALarm, Sec,    AutoAlarm, AutoHeartBeat, rbVers1, Exclude,
            cImage,    eFilter, sManualy, eBed,      eAlarm, eName,     ePatID,        eBedID};
}

void TPagerGatewayInstrumentFrame::ReadConfiguration() {
    // Set before the read, so ticks it restores cannot start automatic sends before a scan.
    fFirstTime = true;
    const std::optional<QStringList> values = TPagerSettings::read(settingsPath(TAppContext::TFileUse::Read));
    // No file leaves every control as it is.
    if (!values) return;
    const QList<QWidget*> controls = settingsControls();
    for (int i = 0; i < controls.size(); ++i) {
        // A changed tick runs its handler here, in the middle of the read.
        if (auto* box = qobject_cast<QAbstractButton*>(controls[i]))
            box->setChecked(values->at(i) == QLatin1String("1"));
        else
            static_cast<QLineEdit*>(controls[i])->setText(values->at(i));
        // rbVers1 and rbVers2 share a parent and are exclusive radio buttons, so this leaves
        // rbVers2 ticked whatever the file said.
        if (controls[i] == rbVers1) rbVers2->setChecked(true);
    }
}

void TPagerGatewayInstrumentFrame::Button6Click() {
    QStringList values;
    for (QWidget* control : settingsControls()) {
        // Same order and form as ReadConfiguration reads: "1" or "0" for ticks, the text for
        // edits.
        if (auto* box = qobject_cast<QAbstractButton*>(control))
            values << (box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        else
            values << static_cast<QLineEdit*>(control)->text();
    }
    TPagerSettings::write(settingsPath(TAppContext::TFileUse::Write), values);
    TDialogs::current().showMessage(QStringLiteral("Saved information in bold.."));
}

void TPagerGatewayInstrumentFrame::startDevice() {
    setEnabledTick(true);
    // These ticks fire toggled, whose handlers start the timers; the alarm timer starts only once
    // a scan has completed.
    AutoAlarm->setChecked(true);
    AutoHeartBeat->setChecked(true);
}

void TPagerGatewayInstrumentFrame::stopDevice() {
    // The automatic sends stop before the port closes and the panel is disabled.
    AutoAlarm->setChecked(false);
    AutoHeartBeat->setChecked(false);
    alarmPort->port().close();
    setEnabledTick(false);
}

void TPagerGatewayInstrumentFrame::cbEnabledClick() {
    TInstrumentFrame::cbEnabledClick();
    fCodeAlarms.clear();
    fCodeAlarmsList.clear();
    // The first program argument picks debug buttons ("debug") or copying of alarm files ("copy"),
    // compared in lower case.
    const QString first = TStringUtils::lowerAscii(TAppContext::argument(1));
    for (QWidget* control : debugControls()) control->setVisible(first == QLatin1String("debug"));
    isCopy = first == QLatin1String("copy");
    ReadConfiguration();
    sManualyClick();
    // The folder is scanned only in folder mode, with the folder in use.
    if (CheckBoxAlarm->isChecked() && !sManualy->isChecked()) LoadAlarmMemory();
}

void TPagerGatewayInstrumentFrame::sManualyClick() {
    const bool manual = sManualy->isChecked();
    // Manual mode shows the body and hides the folder controls; folder mode does the reverse.
    pBody->setVisible(manual);
    for (QWidget* control : folderControls()) control->setVisible(!manual);
}
