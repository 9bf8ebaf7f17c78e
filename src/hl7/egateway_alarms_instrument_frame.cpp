/*
 * Builds a panel that connects to the middleware on two client channels sharing one address,
 * sending alarms on one port and results on the other. The version, status and alarm-phase radio
 * groups, the location boxes and several hidden template editors together decide each message.
 * bSendAlarmClick takes either the next message from the loaded trace (advancing fAlarm) or the
 * selected version's template, may replace it with a waveform or file message, fills the
 * placeholders and sends it on alarmPort. bSendResultClick does the same for results on resultPort
 * with fResult. For folder replay, loadNextTraceFile loads one unseen trace file into MemoResults
 * and resets its counter, and TimerResult then repeats the matching send once a second. The
 * location boxes are saved to and reloaded from the parameters file.
 */
#include "hl7/egateway_alarms_instrument_frame.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStyle>
#include <QTextBlock>
#include <QVBoxLayout>

#include "core/client_channel.h"
#include "core/text_lines.h"
#include "core/widgets.h"
#include "hl7/egateway_parameters.h"
#include "hl7/egateway_templates.h"
#include "hl7/egateway_trace_folder.h"
#include "hl7/mllp.h"
#include "platform/app_context.h"
#include "platform/dialogs.h"
#include "platform/socket_port.h"

namespace {

// Output buffer size set on the alarm port only; the result port keeps its default.
constexpr int kAlarmOutputBuffer = 65000;

// The lines of a hidden editor, read raw: the document's plain-text export would turn
// no-break spaces into blanks, and these lines go on the wire.
QStringList memoLines(const QPlainTextEdit* memo) {
    QStringList lines;
    const QTextDocument* document = memo->document();
    // An empty document still has one empty block, so without this check an empty editor would
    // yield [""] instead of an empty list.
    if (document->isEmpty()) return lines;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) lines << block.text();
    return lines;
}

void setMemoLines(QPlainTextEdit* memo, const QStringList& lines) {
    // Each list entry becomes one block, so memoLines gives the same lines back; an empty list and
    // [""] both read back as an empty list.
    memo->setPlainText(lines.join(QLatin1Char('\n')));
}

QToolButton* newSpeedButton(QStyle::StandardPixmap icon, const QString& hint, QWidget* parent,
                            const char* name, const QRect& geometry) {
    auto* button = named(new QToolButton(parent), name);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setGeometry(geometry);
    return button;
}

// A titled group of radio buttons whose ids are the entry numbers.
QButtonGroup* fillRadioGroup(QGroupBox* group, const QStringList& captions, int columns, int checked) {
    auto* buttons = new QButtonGroup(group);
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setVerticalSpacing(2);
    // Rows are the caption count divided by columns, rounded up, and buttons fill column by
    // column; for example 5 captions in 1 column give 5 rows, and 2 captions in 2 columns give 1
    // row with one button per column.
    const int rows = (static_cast<int>(captions.size()) + columns - 1) / columns;
    for (int i = 0; i < captions.size(); ++i) {
        auto* radio = new QRadioButton(captions[i], group);
        buttons->addButton(radio, i);
        grid->addWidget(radio, i % rows, i / rows);
    }
    // checked must be one of the ids 0 to captions.size() - 1, since button() finds no button for
    // any other id.
    buttons->button(checked)->setChecked(true);
    return buttons;
}

}  // namespace

TeGatewayAlarmsInstrumentFrame::TeGatewayAlarmsInstrumentFrame(const QString& aName, QWidget* parent)
    : TInstrumentFrame(aName, parent) {
    // Wide enough for the local address beside the peer's.
    resize(770, 485);
    setPicture(QStringLiteral(":/pictures/egateway.svg"));
    buildHeader();
    buildBody();

    // Both channels report their traffic through this one callback into the frame's traffic pane.
    const auto post = [this](const QString& aMessage, bool aRX, const QByteArray& aBytes,
                             const QString& aAddress,
                             quint16 aPort) { ScriviMemo(aMessage, aRX, aBytes, aAddress, aPort); };
    alarmPort =
        new TClientChannel([this] { return eIP->text(); }, [this] { return ePort->text(); }, post, this);
    alarmPort->setObjectName(QStringLiteral("alarmPort"));
    alarmPort->port().setOutputBufferSize(kAlarmOutputBuffer);
    // Both channels answer queries with TMllp::answerQuery and enable HL7 faults; only the buffer
    // size differs between them.
    alarmPort->setAnswer(&TMllp::answerQuery);
    alarmPort->enableHl7Faults();
    resultPort = new TClientChannel([this] { return eIP->text(); }, [this] { return ePortResult->text(); },
                                    post, this);
    resultPort->setObjectName(QStringLiteral("resultPort"));
    nameChannel(&alarmPort->port(), QStringLiteral("Alarms"));
    nameChannel(&resultPort->port(), QStringLiteral("Results"));
    resultPort->setAnswer(&TMllp::answerQuery);
    resultPort->enableHl7Faults();

    TimerResult = named(new QTimer(this), "TimerResult");
    // One replay step per second; the timer does not run until SpeedButton1 starts it.
    TimerResult->setInterval(1000);

    onEvent(sbTester, &QToolButton::clicked, [this] { sbTesterClick(); });
    // idToggled fires for the button turned off as well as the one turned on, so RGegwClick runs
    // twice per change; it only sets a visibility, so the repeat is harmless.
    onEvent(fVersions, &QButtonGroup::idToggled, [this] { RGegwClick(); });
    onEvent(fStatuses, &QButtonGroup::idClicked, [this] { rgStatusClick(); });
    onEvent(bStartAlarm, &QPushButton::clicked, [this] { bStartAlarmClick(); });
    onEvent(bStopAlarm, &QPushButton::clicked, [this] { bStopAlarmClick(); });
    // The normal panel's "Send RESULT" and the debug panel's "Send Parameter" both send a result.
    onEvent(bSendParameter, &QPushButton::clicked, [this] { bSendResultClick(); });
    onEvent(bSendAlarm, &QPushButton::clicked, [this] { bSendAlarmClick(); });
    onEvent(bSendResult, &QPushButton::clicked, [this] { bSendResultClick(); });
    onEvent(btnSendAlarmDirectory, &QPushButton::clicked, [this] { btnSendAlarmDirectoryClick(); });
    onEvent(btnSendResultDirectory, &QPushButton::clicked, [this] { btnSendResultDirectoryClick(); });
    onEvent(SpeedButton1, &QToolButton::clicked, [this] { SpeedButton1Click(); });
    onEvent(SpeedButton2, &QToolButton::clicked, [this] { SpeedButton2Click(); });
    onEvent(TimerResult, &QTimer::timeout, [this] { TimerResultTimer(); });
}

void TeGatewayAlarmsInstrumentFrame::buildHeader() {
    lPort = label(pHeader, "lPort", QStringLiteral("Port Alarm/Result"), 280, 14);
    ePort = make<QLineEdit>(pHeader, "ePort", QRect(280, 32, 70, 24), QStringLiteral("7500"));
    ePortResult = make<QLineEdit>(pHeader, "ePortResult", QRect(356, 32, 70, 24), QStringLiteral("7501"));
    lIP = label(pHeader, "lIP", QStringLiteral("Address"), 440, 14);
    eIP = make<QLineEdit>(pHeader, "eIP", QRect(440, 32, 130, 24), QStringLiteral("127.0.0.1"));
    sbTester = newSpeedButton(QStyle::SP_MediaSeekForward, QStringLiteral("Tester for specific trace"),
                              pHeader, "sbTester", QRect(584, 30, 28, 28));
    // The peer's box is captioned "Address" already.
    addLocalAddress(pHeader, {626, 14}, QRect(626, 32, 130, 24), QStringLiteral("Local address"));

    lLabel = label(pHeader, "lLabel", QStringLiteral("eGateway 7 version"), 280, 76);
    QFont bold = lLabel->font();
    bold.setBold(true);
    lLabel->setFont(bold);
    // Sized for the plain font when made; bold is wider.
    lLabel->adjustSize();

    RGegw = named(new QGroupBox(QStringLiteral("Version"), pHeader), "RGegw");
    RGegw->setGeometry(280, 62, 470, 118);
    fVersions =
        fillRadioGroup(RGegw, TeGatewayTemplates::versionCaptions(), 2, TeGatewayTemplates::kInitialVersion);
    // The version group stays hidden except in debug mode, where selectMode shows it in place of
    // lLabel.
    RGegw->hide();
}

void TeGatewayAlarmsInstrumentFrame::buildBody() {
    QWidget* area = body();
    captionedEdits(
        area,
        {
            {&lBed, &eBed, "BED", "lBed", "eBed", "12345"},
            {&lDepartment, &eDepartment, "DEPARTMENT", "lDepartment", "eDepartment", "CARDIO"},
            {&lRoom, &eRoom, "ROOM", "lRoom", "eRoom", "14"},
            {&lParameterCode, &eParameterCode, "PARAMETER", "lParameterCode", "eParameterCode", "147842"},
            {&lAlarmEvent, &eAlarmEvent, "ALARM EVENT", "lAlarmEvent", "eAlarmEvent", "199684"},
        },
        12, 12, 120, 150, 30);

    rgStatus = named(new QGroupBox(QStringLiteral("Status"), area), "rgStatus");
    rgStatus->setGeometry(290, 4, 184, 152);
    // status() casts the checked id straight to TeGatewayStatus, so this caption order is read as
    // that enum's order.
    fStatuses =
        fillRadioGroup(rgStatus,
                       {QStringLiteral("Alarm"), QStringLiteral("Pause"), QStringLiteral("Silence"),
                        QStringLiteral("Alarm with WaveForm"), QStringLiteral("Load Alarm from file")},
                       1, 0);

    lcbImg = label(area, "lcbImg", QStringLiteral("ALARM"), 490, 12);
    cbImg = named(new QComboBox(area), "cbImg");
    cbImg->addItems(TeGatewayProtocol::waveformEntries());
    cbImg->setPlaceholderText(QStringLiteral("HR/PR"));
    // With no entry chosen the index is -1, and waveformFor then falls back to its first entry,
    // the one the placeholder shows.
    cbImg->setCurrentIndex(-1);
    cbImg->setGeometry(490, 30, 180, 24);
    lcbImg->hide();
    cbImg->hide();

    PAlarm = named(new QFrame(area), "PAlarm");
    // PAlarm and PDebug cover nearly the same area; selectMode shows exactly one of them.
    PAlarm->setGeometry(8, 164, 474, 40);
    bStartAlarm =
        make<QPushButton>(PAlarm, "bStartAlarm", QRect(4, 6, 150, 28), QStringLiteral("Send START ALARM"));
    bStopAlarm =
        make<QPushButton>(PAlarm, "bStopAlarm", QRect(162, 6, 150, 28), QStringLiteral("Send STOP ALARM"));
    bSendParameter =
        make<QPushButton>(PAlarm, "bSendParameter", QRect(320, 6, 150, 28), QStringLiteral("Send RESULT"));

    PDebug = named(new QFrame(area), "PDebug");
    PDebug->setGeometry(8, 160, 474, 52);
    rgStarted = named(new QGroupBox(QStringLiteral("Alarm Status"), PDebug), "rgStarted");
    rgStarted->setGeometry(4, 0, 150, 50);
    // Id 0 is Start and id 1 is Stop; started() and setStarted rely on this order.
    fAlarmStatus = fillRadioGroup(rgStarted, {QStringLiteral("Start"), QStringLiteral("Stop")}, 2, 0);
    bSendAlarm =
        make<QPushButton>(PDebug, "bSendAlarm", QRect(162, 14, 150, 28), QStringLiteral("Send Alarm"));
    bSendResult =
        make<QPushButton>(PDebug, "bSendResult", QRect(320, 14, 150, 28), QStringLiteral("Send Parameter"));
    PDebug->hide();

    GroupBoxFolder =
        named(new QGroupBox(QStringLiteral("Get Alarms/Parameters from folder"), area), "GroupBoxFolder");
    // At the right, under the waveform list, so the panel stays as low as without it.
    GroupBoxFolder->setGeometry(490, 60, 272, 112);
    EditResult = make<QLineEdit>(GroupBoxFolder, "EditResult", QRect(10, 24, 252, 24), QString());
    btnSendAlarmDirectory = make<QPushButton>(GroupBoxFolder, "btnSendAlarmDirectory", QRect(10, 54, 80, 26),
                                              QStringLiteral("Alarm"));
    btnSendResultDirectory = make<QPushButton>(GroupBoxFolder, "btnSendResultDirectory",
                                               QRect(96, 54, 90, 26), QStringLiteral("Parameter"));
    SpeedButton1 = newSpeedButton(QStyle::SP_MediaPlay, QStringLiteral("START"), GroupBoxFolder,
                                  "SpeedButton1", QRect(200, 53, 28, 28));
    SpeedButton2 = newSpeedButton(QStyle::SP_MediaStop, QStringLiteral("STOP"), GroupBoxFolder,
                                  "SpeedButton2", QRect(232, 53, 28, 28));
    lblName = label(GroupBoxFolder, "lblName", QStringLiteral("-"), 10, 86);
    lblName->resize(252, 20);
    QFont bold = lblName->font();
    bold.setBold(true);
    lblName->setFont(bold);
    GroupBoxFolder->hide();

    // The multi-line templates and the trace live in hidden editors, as they are replaced at run time.
    for (const QString& name : TeGatewayTemplates::editorNames()) {
        auto* memo = new QPlainTextEdit(area);
        memo->setObjectName(name);
        memo->setUndoRedoEnabled(false);
        memo->setLineWrapMode(QPlainTextEdit::NoWrap);
        setMemoLines(memo, TeGatewayTemplates::editor(name));
        memo->hide();
    }
    MemoResults = editor(QStringLiteral("MemoResults"));
    test_fromfile = editor(QStringLiteral("test_fromfile"));
}

void TeGatewayAlarmsInstrumentFrame::startDevice() {
    // Ready: the first send connects.
    setEnabledTick(true);
}

void TeGatewayAlarmsInstrumentFrame::stopDevice() {
    // Both ports are closed; the replay timer is not stopped here.
    alarmPort->port().close();
    resultPort->port().close();
    setEnabledTick(false);
}

void TeGatewayAlarmsInstrumentFrame::cbEnabledClick() {
    TInstrumentFrame::cbEnabledClick();
    // The stored location is reloaded and the mode reapplied on each enable click.
    LoadParameter();
    selectMode();
}

void TeGatewayAlarmsInstrumentFrame::selectMode() {
    // Only a first program argument of "debug" gives the version choice and the phase radios;
    // otherwise the version is forced to the normal one and the start and stop buttons are shown.
    if (TAppContext::argument(1) == QLatin1String("debug")) {
        lLabel->hide();
        RGegw->show();
        PAlarm->hide();
        PDebug->show();
    } else {
        setVersion(TeGatewayTemplates::kNormalVersion);
        RGegw->hide();
        lLabel->show();
        PAlarm->show();
        PDebug->hide();
    }
    GroupBoxFolder->setVisible(version() == TeGatewayTemplates::kTraceVersion);
}

void TeGatewayAlarmsInstrumentFrame::RGegwClick() {
    GroupBoxFolder->setVisible(version() == TeGatewayTemplates::kTraceVersion);
}

void TeGatewayAlarmsInstrumentFrame::rgStatusClick() {
    const TeGatewayStatus lStatus = status();
    // Parameter and event codes show only for Alarm, Pause and Silence; the location boxes hide
    // only for AlarmFromFile; the waveform list shows only for AlarmWithWaveform.
    const bool codes = lStatus == TeGatewayStatus::Alarm || lStatus == TeGatewayStatus::Pause ||
                       lStatus == TeGatewayStatus::Silence;
    for (QWidget* control : {static_cast<QWidget*>(lParameterCode), static_cast<QWidget*>(eParameterCode),
                             static_cast<QWidget*>(lAlarmEvent), static_cast<QWidget*>(eAlarmEvent)})
        control->setVisible(codes);
    const bool location = lStatus != TeGatewayStatus::AlarmFromFile;
    for (QWidget* control :
         {static_cast<QWidget*>(lBed), static_cast<QWidget*>(eBed), static_cast<QWidget*>(lDepartment),
          static_cast<QWidget*>(eDepartment), static_cast<QWidget*>(lRoom), static_cast<QWidget*>(eRoom)})
        control->setVisible(location);
    lcbImg->setVisible(lStatus == TeGatewayStatus::AlarmWithWaveform);
    cbImg->setVisible(lStatus == TeGatewayStatus::AlarmWithWaveform);

    if (lStatus != TeGatewayStatus::AlarmFromFile) return;
    // The file dialog may answer after the frame is gone, so the callback checks the guarded
    // pointer; an empty path is ignored.
    QPointer<TeGatewayAlarmsInstrumentFrame> self(this);
    TDialogs::current().chooseFile(TFileDialogKind::Open, QStringLiteral("Open"), QString(), QString(),
                                   [self](const QString& path) {
                                       if (self && !path.isEmpty()) self->loadAlarmFile(path);
                                   });
}

void TeGatewayAlarmsInstrumentFrame::loadAlarmFile(const QString& aPath) {
    QStringList lines = TTextLines::readFile(aPath);
    for (QString& line : lines) {
        // The framing characters are stripped so that assembleWaveform can frame the lines once
        // when the alarm is sent.
        line.remove(QChar(TMllp::kStartBlock));
        line.remove(QChar(TMllp::kFileSeparator));
    }
    setMemoLines(test_fromfile, lines);
}

void TeGatewayAlarmsInstrumentFrame::bStartAlarmClick() {
    // The phase is set before the send reads it; start sets it before saving and stop after, and
    // both then send with the chosen phase.
    setStarted(true);
    SaveParameter();
    bSendAlarmClick();
}

void TeGatewayAlarmsInstrumentFrame::bStopAlarmClick() {
    SaveParameter();
    setStarted(false);
    bSendAlarmClick();
}

void TeGatewayAlarmsInstrumentFrame::bSendAlarmClick() {
    // Phase and status are read once, so every step below sees the same values.
    const bool lStarted = started();
    const TeGatewayStatus lStatus = status();
    QString lMessage;
    // The trace version takes the next message from the loaded trace, advancing fAlarm, and
    // rewrites its phase tokens; other versions frame their template.
    if (version() == TeGatewayTemplates::kTraceVersion) {
        lMessage = TeGatewayProtocol::nextTraceMessage(memoLines(MemoResults), fAlarm);
        lMessage = TeGatewayProtocol::rewriteTracePhase(lMessage, lStarted);
    } else {
        lMessage = TMllp::frame(TeGatewayTemplates::alarm(version()));
    }
    // These two statuses replace the message built above completely; in the trace version fAlarm
    // has still moved on by one message.
    if (lStatus == TeGatewayStatus::AlarmWithWaveform) {
        const TeGatewayWaveform waveform = TeGatewayProtocol::waveformFor(cbImg->currentIndex());
        lMessage = SendWaveform(editor(waveform.editor), waveform.name);
    } else if (lStatus == TeGatewayStatus::AlarmFromFile) {
        lMessage = SendWaveform(test_fromfile, QStringLiteral("fromFile"));
        lMessage = TeGatewayProtocol::rewriteFilePhase(lMessage, lStarted);
    }
    // Placeholders are filled from the boxes, status and phase, and the message goes out on the
    // alarm port.
    SendMessage(TeGatewayProtocol::fillAlarm(lMessage, fields(), lStatus, lStarted));
}

void TeGatewayAlarmsInstrumentFrame::sbTesterClick() {
    // The tester sends one start-phase alarm using the tester template.
    setStarted(true);
    setVersion(TeGatewayTemplates::kTesterVersion);
    // Back to the normal-mode version even when the send fails, else every later alarm
    // of a normal-mode panel would go out as the tester template.
    const auto restore = qScopeGuard([this] { setVersion(TeGatewayTemplates::kNormalVersion); });
    bSendAlarmClick();
}

QString TeGatewayAlarmsInstrumentFrame::SendWaveform(const QPlainTextEdit* aWave, const QString& aWavename) {
    ScriviMemo(TeGatewayProtocol::waveformNotice(aWavename), true);
    // The waveform notice is written to the traffic pane before the template's lines are assembled
    // into one message.
    return TeGatewayProtocol::assembleWaveform(memoLines(aWave));
}

void TeGatewayAlarmsInstrumentFrame::bSendResultClick() {
    // The boxes are saved first; the trace version advances fResult, others frame the result
    // template, and the filled message goes out on the result port.
    SaveParameter();
    const QString lMessage = version() == TeGatewayTemplates::kTraceVersion
                                 ? TeGatewayProtocol::nextTraceMessage(memoLines(MemoResults), fResult)
                                 : TMllp::frame(TeGatewayTemplates::result());
    SendMessageResult(TeGatewayProtocol::fillResult(lMessage, fields()));
}

void TeGatewayAlarmsInstrumentFrame::btnSendAlarmDirectoryClick() {
    loadNextTraceFile(true);
}

void TeGatewayAlarmsInstrumentFrame::btnSendResultDirectoryClick() {
    loadNextTraceFile(false);
}

void TeGatewayAlarmsInstrumentFrame::loadNextTraceFile(bool alarms) {
    // The counter of the chosen kind is reset so the next send starts again near the beginning of
    // the loaded file, and fIsALarm tells the timer which kind to send.
    SaveParameter();
    if (alarms) {
        fIsALarm = true;
        fAlarm = 0;
    } else {
        fResult = 0;
        fIsALarm = false;
    }
    const QStringList files = TeGatewayTraceFolder::list(
        EditResult->text(),
        QLatin1String(alarms ? TeGatewayTraceFolder::kAlarmPrefix : TeGatewayTraceFolder::kResultPrefix));
    for (const QString& path : files) {
        const QString name = QFileInfo(path).fileName();
        // Each candidate is loaded into MemoResults before it is checked, so when every file is
        // rejected or already seen, MemoResults keeps the last file listed.
        setMemoLines(MemoResults, TTextLines::readFile(path));
        if (!TeGatewayTraceFolder::isTrace(memoLines(MemoResults))) {
            lblName->setText(name + QStringLiteral(" not correct"));
            continue;
        }
        lblName->setText(name);
        // A plain substring test on the list, so each file is replayed once per panel.
        if (fNameResult.contains(name)) continue;
        // After "a.log" and then "b.log" are loaded, the list reads "a.log,b.log,".
        fNameResult += name + QLatin1Char(',');
        lblName->setText(name);
        return;
    }
}

void TeGatewayAlarmsInstrumentFrame::SpeedButton1Click() {
    // SpeedButton1 starts the replay and SpeedButton2 stops it; neither loads a file.
    TimerResult->start();
}

void TeGatewayAlarmsInstrumentFrame::SpeedButton2Click() {
    TimerResult->stop();
}

void TeGatewayAlarmsInstrumentFrame::TimerResultTimer() {
    // Off while it sends: a failed send leaves the replay stopped.
    TimerResult->stop();
    // The kind of the last folder button pressed decides whether an alarm or a result is sent.
    if (fIsALarm)
        bSendAlarmClick();
    else
        bSendResultClick();
    TimerResult->start();
}

void TeGatewayAlarmsInstrumentFrame::SaveParameter() {
    // The five boxes are written in TeGatewayLocation's order: bed, department, parameter code,
    // alarm event, room.
    TeGatewayParameters::save(
        TAppContext::pathOrUserData(TeGatewayParameters::pathFor(TAppContext::executablePath()),
                                    TAppContext::TFileUse::Write),
        {eBed->text(), eDepartment->text(), eParameterCode->text(), eAlarmEvent->text(), eRoom->text()});
}

void TeGatewayAlarmsInstrumentFrame::LoadParameter() {
    const TeGatewayStoredLocation stored = TeGatewayParameters::load(TAppContext::pathOrUserData(
        TeGatewayParameters::pathFor(TAppContext::executablePath()), TAppContext::TFileUse::Read));
    // A key missing from the file leaves its box as it is; values come back upper-cased by the
    // loader.
    if (stored.bed) eBed->setText(*stored.bed);
    if (stored.department) eDepartment->setText(*stored.department);
    if (stored.parameterCode) eParameterCode->setText(*stored.parameterCode);
    if (stored.alarmEvent) eAlarmEvent->setText(*stored.alarmEvent);
    if (stored.room) eRoom->setText(*stored.room);
}

void TeGatewayAlarmsInstrumentFrame::ConnectPort() {
    alarmPort->ConnectPort();
}

void TeGatewayAlarmsInstrumentFrame::SendMessage(const QString& aMessage) {
    alarmPort->SendMessage(aMessage);
}

void TeGatewayAlarmsInstrumentFrame::ConnectPortResult() {
    resultPort->ConnectPort();
}

void TeGatewayAlarmsInstrumentFrame::SendMessageResult(const QString& aMessage) {
    resultPort->SendMessage(aMessage);
}

int TeGatewayAlarmsInstrumentFrame::version() const {
    // The group starts with kInitialVersion checked; -1 would mean none checked.
    return fVersions->checkedId();
}

void TeGatewayAlarmsInstrumentFrame::setVersion(int entry) {
    fVersions->button(entry)->setChecked(true);
}

TeGatewayStatus TeGatewayAlarmsInstrumentFrame::status() const {
    // The id is cast unchecked, so it relies on the status captions being in the enum's order.
    return static_cast<TeGatewayStatus>(fStatuses->checkedId());
}

bool TeGatewayAlarmsInstrumentFrame::started() const {
    // Id 0 is Start, so anything else, Stop included, reads as not started.
    return fAlarmStatus->checkedId() == 0;
}

void TeGatewayAlarmsInstrumentFrame::setStarted(bool start) {
    fAlarmStatus->button(start ? 0 : 1)->setChecked(true);
}

TeGatewayFields TeGatewayAlarmsInstrumentFrame::fields() const {
    return {eAlarmEvent->text(), eParameterCode->text(), eBed->text(), eRoom->text(), eDepartment->text()};
}

QPlainTextEdit* TeGatewayAlarmsInstrumentFrame::editor(const QString& name) const {
    // Looks up the hidden editor by object name; the result is null when no editor has that name.
    return findChild<QPlainTextEdit*>(name);
}
