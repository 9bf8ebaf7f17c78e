/*
 * Builds the Exprivia panel and drives its replay. bSendClick finds the day's log from the folder,
 * family and date boxes and loads it into fTrace. It then either sends the first frame over the
 * TCP client channel or, for FILE output, writes every frame at once to a truncated file. Over TCP
 * each received data event calls HL7MessageAnswered, which releases the next frame through SendHL7
 * unless fPacing records that Stop was pressed. SendHL7 splits a frame at its CRs, outputs each
 * piece with CR LF, shows the time and the piece's head in pStato, and shows "FINE" once the log
 * is used up.
 */
#include "hl7/exprivia_instrument_frame.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QRadioButton>
#include <QScopeGuard>

#include "core/client_channel.h"
#include "core/widgets.h"
#include "hl7/exprivia_log.h"
#include "hl7/exprivia_settings.h"
#include "platform/app_context.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/socket_port.h"
#include "platform/win1252.h"

namespace {

constexpr int kBufferSize = 10000;
// The id of the "FILE" button, the second entry of the Output group.
constexpr int kFileOutput = 1;

// A titled group of radio buttons in a row of columns, whose ids are the entry numbers.
QButtonGroup* fillRadioGroup(QGroupBox* group, const QStringList& captions, int checked) {
    // Button ids are caption indices, so checked must lie between 0 and captions.size() - 1 for a
    // button to start out checked.
    auto* buttons = new QButtonGroup(group);
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(8, 4, 8, 4);
    for (int i = 0; i < captions.size(); ++i) {
        auto* radio = new QRadioButton(captions[i], group);
        buttons->addButton(radio, i);
        grid->addWidget(radio, 0, i);
    }
    buttons->button(checked)->setChecked(true);
    return buttons;
}

}  // namespace

TExpriviaInstrumentFrame::TExpriviaInstrumentFrame(const QString& aName, QWidget* parent)
    : TInstrumentFrame(aName, parent) {
    setPicture(QStringLiteral(":/pictures/exprivia.svg"));
    buildHeader();
    buildBody();

    // Address and port are read through lambdas when the channel asks for them, so the box texts
    // at that moment are used. Each message the channel reports is passed to ScriviMemo together
    // with its direction flag, bytes and peer.
    HL7Message = new TClientChannel(
        [this] { return eIP->text(); }, [this] { return ePort->text(); },
        [this](const QString& aMessage, bool aRX, const QByteArray& aBytes, const QString& aAddress,
               quint16 aPort) { ScriviMemo(aMessage, aRX, aBytes, aAddress, aPort); },
        this);
    HL7Message->setObjectName(QStringLiteral("HL7Message"));
    HL7Message->enableHl7Faults();
    HL7Message->port().setInputBufferSize(kBufferSize);
    HL7Message->port().setOutputBufferSize(kBufferSize);
    // This is what paces a TCP replay: each data event may release the next frame.
    HL7Message->setOnReceived([this](const QString&) { HL7MessageAnswered(); });

    onEvent(bSend, &QPushButton::clicked, [this] { bSendClick(); });
    onEvent(bStop, &QPushButton::clicked, [this] { bStopClick(); });
}

void TExpriviaInstrumentFrame::buildHeader() {
    lPort = label(pHeader, "lPort", QStringLiteral("Porta Invio"), 280, 40);
    ePort = make<QLineEdit>(pHeader, "ePort", QRect(280, 58, 90, 24), QStringLiteral("8000"));
    lIP = label(pHeader, "lIP", QStringLiteral("lIP"), 384, 40);
    eIP = make<QLineEdit>(pHeader, "eIP", QRect(384, 58, 150, 24), QStringLiteral("127.0.0.1"));
    addLocalAddress(pHeader, {548, 40}, QRect(548, 58, 130, 24), QStringLiteral("Local address"));
    pStato = named(new QLabel(pHeader), "pStato");
    pStato->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pStato->setAlignment(Qt::AlignCenter);
    pStato->setGeometry(280, 100, 380, 40);
}

void TExpriviaInstrumentFrame::buildBody() {
    QWidget* area = body();
    Directory = label(area, "Directory", QStringLiteral("Directory"), 12, 16);
    eDir = make<QLineEdit>(area, "eDir", QRect(100, 12, 460, 24), TExpriviaSettings::logFolder());
    // Rows close together, so the panel shows whole on a small screen.
    Label1 = label(area, "Label1", QStringLiteral("Data"), 12, 46);
    edDate = make<QLineEdit>(area, "edDate", QRect(100, 42, 120, 24), QString());

    rgTipo = named(new QGroupBox(QStringLiteral("Alarm Status"), area), "rgTipo");
    rgTipo->setGeometry(8, 72, 470, 52);
    // Family entry 1 ("MagAccService") starts checked; TCP (0) is the default output.
    fTipo = fillRadioGroup(rgTipo, TExpriviaLog::families(), 1);
    rgOutput = named(new QGroupBox(QStringLiteral("Output"), area), "rgOutput");
    rgOutput->setGeometry(490, 72, 170, 52);
    fOutput = fillRadioGroup(rgOutput, {QStringLiteral("TCP"), QStringLiteral("FILE")}, 0);

    Label3 = label(area, "Label3", QStringLiteral("Salva qui"), 12, 138);
    eSalva = make<QLineEdit>(area, "eSalva", QRect(100, 134, 460, 24), TExpriviaSettings::outputFolder());

    bSend = named(new QPushButton(QStringLiteral("Invio"), area), "bSend");
    bSend->setGeometry(100, 166, 100, 28);
    bStop = named(new QPushButton(QStringLiteral("Stop"), area), "bStop");
    bStop->setGeometry(210, 166, 100, 28);
}

void TExpriviaInstrumentFrame::cbEnabledClick() {
    TInstrumentFrame::cbEnabledClick();
    // Enabling the panel puts today's date in the box in the yyyyMMdd form that fileName appends
    // after the family prefix.
    edDate->setText(TClock::now().toString(QStringLiteral("yyyyMMdd")));
}

void TExpriviaInstrumentFrame::startDevice() {
    setEnabledTick(true);
    // Going through the button makes a device start behave exactly like pressing Invio.
    bSend->click();
}

void TExpriviaInstrumentFrame::stopDevice() {
    bStop->click();
    HL7Message->port().close();
    setEnabledTick(false);
}

void TExpriviaInstrumentFrame::bSendClick() {
    const bool toFile = fOutput->checkedId() == kFileOutput;
    // Clears any earlier Stop before anything goes out, so answers release frames again.
    fPacing.start(toFile);
    const int family = fTipo->checkedId();
    const QString logName =
        TExpriviaLog::localFile(TExpriviaLog::fileName(eDir->text(), family, edDate->text()));
    // The output file is opened and emptied before the log is checked, so a missing log still
    // leaves an empty output file behind.
    if (toFile) openOutput(family);
    // Closes f on every exit, including the missing-log return and an exception from writeAll;
    // over TCP f was never opened.
    const auto closeOutput = qScopeGuard([this] { f.close(); });
    if (!QFileInfo(logName).isFile()) {
        TDialogs::current().showMessage(QStringLiteral("Non trovo ") + logName);
        return;
    }
    // A fresh trace replaces whatever was left of the previous replay.
    fTrace = TExpriviaTrace(TExpriviaLog::read(logName));
    // Over TCP only the first frame goes out here; each later frame waits for an answer.
    if (toFile)
        writeAll();
    else
        SendHL7();
}

void TExpriviaInstrumentFrame::openOutput(int family) {
    f.setFileName(TAppContext::localPath(TExpriviaLog::fileName(eSalva->text(), family, edDate->text())));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw TIOError(QStringLiteral("Cannot create file \"%1\": %2").arg(f.fileName(), f.errorString()));
}

void TExpriviaInstrumentFrame::writeAll() {
    // No answer ever comes for a file, so the whole log is written at once.
    // At least once, so a log without messages also ends with "FINE".
    SendHL7();
    while (!fTrace.isEmpty()) SendHL7();
    if (!f.flush())
        throw TIOError(QStringLiteral("Cannot write file \"%1\": %2").arg(f.fileName(), f.errorString()));
}

void TExpriviaInstrumentFrame::bStopClick() {
    fPacing.stop();
}

void TExpriviaInstrumentFrame::SendHL7() {
    // A frame whose marker has no FS after it comes back empty and yields no pieces, so nothing
    // goes out and the status keeps its previous text.
    for (const TExpriviaTrace::TPiece& piece : TExpriviaTrace::pieces(fTrace.nextFrame())) {
        output(piece.text);
        pStato->setText(TExpriviaTrace::status(TClock::now().time(), piece.head));
    }
    if (fTrace.isEmpty()) pStato->setText(QStringLiteral("FINE"));
}

void TExpriviaInstrumentFrame::output(const QString& piece) {
    // TCP pieces go to the channel as text with CR LF. File pieces are encoded to Windows-1252
    // bytes first, and a short write throws TIOError.
    if (!fPacing.toFile()) {
        SendMessage(piece + QStringLiteral("\r\n"));
        return;
    }
    const QByteArray line = TWin1252::encode(piece) + "\r\n";
    if (f.write(line) != line.size())
        throw TIOError(QStringLiteral("Cannot write file \"%1\": %2").arg(f.fileName(), f.errorString()));
}

void TExpriviaInstrumentFrame::HL7MessageAnswered() {
    // After Stop, or during a FILE replay, answers are ignored until Invio starts a new replay.
    if (fPacing.releasesOnAnswer()) SendHL7();
}

void TExpriviaInstrumentFrame::ConnectPort() {
    HL7Message->ConnectPort();
}

void TExpriviaInstrumentFrame::SendMessage(const QString& aMessage) {
    HL7Message->SendMessage(aMessage);
}
