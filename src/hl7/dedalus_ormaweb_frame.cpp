#include "hl7/dedalus_ormaweb_frame.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "core/named.h"
#include "platform/tcp_server.h"

namespace {

QGroupBox* newGroup(QWidget* parent, const QString& title, const char* name, const QRect& geometry) {
    auto* group = named(new QGroupBox(title, parent), name);
    group->setGeometry(geometry);
    return group;
}

}  // namespace

TDedalusOrmawebFrame::TDedalusOrmawebFrame(const QString& aName, QWidget* parent)
    : TInstrumentFrame(aName, parent) {
    resize(1316, height());
    setPicture(QStringLiteral(":/pictures/dedalus_ormaweb.svg"));

    // The port panel lies over the whole header; the receiver has no Enable.
    pHeader->setFixedHeight(52);
    pPort = named(new QFrame(pHeader), "pPort");
    pPort->setFrameShape(QFrame::StyledPanel);
    pPort->setAutoFillBackground(true);
    auto* headerLayout = new QHBoxLayout(pHeader);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->addWidget(pPort);
    Label2 = named(new QLabel(QStringLiteral("Port"), pPort), "Label2");
    Label2->setGeometry(16, 13, 32, 25);
    ePort = named(new QLineEdit(QStringLiteral("5123"), pPort), "ePort");
    ePort->setGeometry(52, 13, 90, 25);
    bStart = named(new QPushButton(QStringLiteral("Start"), pPort), "bStart");
    bStart->setGeometry(156, 12, 90, 27);
    bStop = named(new QPushButton(QStringLiteral("Stop "), pPort), "bStop");
    bStop->setGeometry(252, 12, 90, 27);
    bStop->setEnabled(false);
    cbEnabled->setChecked(true);

    QGroupBox* patient =
        newGroup(body(), QStringLiteral("Patient Info"), "gbPatientInfo", {16, 10, 430, 200});
    ePID = newField(patient, 0, QStringLiteral("Patient ID"), "ePID");
    eFirstName = newField(patient, 1, QStringLiteral("First Name"), "eFirstName");
    eLastName = newField(patient, 2, QStringLiteral("Surname"), "eLastName");
    eSex = newField(patient, 3, QStringLiteral("Sex"), "eSex");
    eDOB = newField(patient, 4, QStringLiteral("Date of Birth"), "eDOB");

    QGroupBox* device = newGroup(body(), QStringLiteral("Device Info"), "gbDeviceInfo", {462, 10, 430, 200});
    eBedID = newField(device, 0, QStringLiteral("Bed ID"), "eBedID");
    eTime = newField(device, 1, QStringLiteral("Time"), "eTime");

    QGroupBox* parameters =
        newGroup(body(), QStringLiteral("Parameters"), "gbParameters", {908, 10, 390, 400});
    mParameters = named(new QPlainTextEdit(parameters), "mParameters");
    mParameters->setReadOnly(true);
    mParameters->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mParameters->setGeometry(12, 26, 366, 362);

    tcpServer = named(new TTcpServer(this), "tcpServer");
    tcpServer->setOnExecute([this](TTcpConnection& aContext) { tcpServerExecute(aContext); });

    onEvent(bStart, &QPushButton::clicked, [this] { bStartClick(); });
    onEvent(bStop, &QPushButton::clicked, [this] { bStopClick(); });
}

TDedalusOrmawebFrame::~TDedalusOrmawebFrame() {
    tcpServer->deactivate();
}

QLineEdit* TDedalusOrmawebFrame::newField(QGroupBox* aGroup, int aRow, const QString& aLabel,
                                          const char* aName) {
    const int y = 30 + aRow * 32;
    auto* label = new QLabel(aLabel, aGroup);
    label->setGeometry(16, y, 100, 25);
    auto* field = named(new QLineEdit(aGroup), aName);
    field->setReadOnly(true);
    field->setGeometry(120, y, 290, 25);
    return field;
}

void TDedalusOrmawebFrame::bStartClick() {
    StartListening();
    bStart->setEnabled(false);
    bStop->setEnabled(true);
}

void TDedalusOrmawebFrame::bStopClick() {
    StopListening();
    bStart->setEnabled(true);
    bStop->setEnabled(false);
}

void TDedalusOrmawebFrame::StartListening() {
    tcpServer->listenOn(TDedalusOrmawebProtocol::ListeningPort(ePort->text()));
}

void TDedalusOrmawebFrame::StopListening() {
    tcpServer->stopListening();
}

void TDedalusOrmawebFrame::ParseMessage(const QString& aMessage) {
    const TDedalusObservation shown = TDedalusOrmawebProtocol::ParseMessage(aMessage);
    QMetaObject::invokeMethod(
        this, [this, shown] { showObservation(shown); }, Qt::QueuedConnection);
}

void TDedalusOrmawebFrame::showObservation(const TDedalusObservation& aShown) {
    ePID->setText(aShown.patientId);
    eFirstName->setText(aShown.firstName);
    eLastName->setText(aShown.lastName);
    eSex->setText(aShown.sex);
    eDOB->setText(aShown.birthDate);
    eBedID->setText(aShown.bedId);
    eTime->setText(aShown.time);
    mParameters->setPlainText(aShown.parameters.join(u'\n'));
}

QString TDedalusOrmawebFrame::getResponse() const {
    return TDedalusOrmawebProtocol::getResponse();
}

void TDedalusOrmawebFrame::tcpServerExecute(TTcpConnection& aContext) {
    aContext.sleep(200);
    const QString lMessage = aContext.readWaiting();
    if (lMessage.isEmpty()) return;
    ScriviMemo(lMessage, true);
    ScriviLog(lMessage, true);
    ParseMessage(lMessage);

    const QString lReply = getResponse();
    aContext.writeLine(lReply);
    ScriviMemo(lReply, false);
    ScriviLog(lReply, false);
}
