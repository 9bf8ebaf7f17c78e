/*
 * Builds the Ormaweb receiver panel and ties it to a TListener. For each message it receives, the
 * listener calls ParseMessage and answers with getResponse's fixed acknowledgement as a line.
 * ParseMessage hands the text to TDedalusOrmawebProtocol and posts the result to the UI thread.
 * There, showObservation replaces every field and the parameter list at once. The port is read
 * from the box at each start.
 */
#include "hl7/dedalus_ormaweb_frame.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "core/ui_thread.h"
#include "core/widgets.h"

TDedalusOrmawebFrame::TDedalusOrmawebFrame(const QString& aName, QWidget* parent)
    : TInstrumentFrame(aName, parent),
      fListener(this,
                {.fallbackPort = TDedalusOrmawebProtocol::kFallbackPort, .ipv6 = true, .hl7Faults = true}) {
    resize(1316, height());
    setPicture(QStringLiteral(":/pictures/dedalus_ormaweb.svg"));

    // The header names the instrument over its picture, as every panel's does; the port
    // panel stands beside them. The receiver has no Enable.
    pPort = make<QFrame>(pHeader, "pPort", QRect(276, 40, 572, 52));
    pPort->setFrameShape(QFrame::StyledPanel);
    pPort->setAutoFillBackground(true);
    cbEnabled->hide();
    Label2 = make<QLabel>(pPort, "Label2", QRect(16, 13, 32, 25), QStringLiteral("Port"));
    // The box starts at 5123; a text that is not a number makes the listener take kFallbackPort.
    ePort = make<QLineEdit>(pPort, "ePort", QRect(52, 13, 90, 25), QStringLiteral("5123"));
    bStart = make<QPushButton>(pPort, "bStart", QRect(156, 12, 90, 27), QStringLiteral("Start"));
    bStop = make<QPushButton>(pPort, "bStop", QRect(252, 12, 90, 27), QStringLiteral("Stop "));
    addLocalAddress(pPort, {360, 18}, QRect(416, 13, 140, 25));
    cbEnabled->setChecked(true);

    auto* patient =
        make<QGroupBox>(body(), "gbPatientInfo", QRect(16, 10, 430, 200), QStringLiteral("Patient Info"));
    ePID = newField(patient, 0, QStringLiteral("Patient ID"), "ePID");
    eFirstName = newField(patient, 1, QStringLiteral("First Name"), "eFirstName");
    eLastName = newField(patient, 2, QStringLiteral("Surname"), "eLastName");
    eSex = newField(patient, 3, QStringLiteral("Sex"), "eSex");
    eDOB = newField(patient, 4, QStringLiteral("Date of Birth"), "eDOB");

    auto* device =
        make<QGroupBox>(body(), "gbDeviceInfo", QRect(462, 10, 430, 200), QStringLiteral("Device Info"));
    eBedID = newField(device, 0, QStringLiteral("Bed ID"), "eBedID");
    eTime = newField(device, 1, QStringLiteral("Time"), "eTime");

    auto* parameters =
        make<QGroupBox>(body(), "gbParameters", QRect(908, 10, 390, 200), QStringLiteral("Parameters"));
    // Holds one parameter per line and is filled only by showObservation.
    mParameters = make<QPlainTextEdit>(parameters, "mParameters", QRect(12, 26, 366, 162));
    mParameters->setReadOnly(true);
    mParameters->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    fListener.setButtons(bStart, bStop);
    // The reply does not depend on the message, so a message that fills nothing is still
    // acknowledged.
    fListener.serve({.log = true, .reply = [this](const QString& aMessage) {
                         ParseMessage(aMessage);
                         return TReply::line(getResponse());
                     }});

    onEvent(bStart, &QPushButton::clicked, [this] { bStartClick(); });
    onEvent(bStop, &QPushButton::clicked, [this] { bStopClick(); });
}

QLineEdit* TDedalusOrmawebFrame::newField(QGroupBox* aGroup, int aRow, const QString& aLabel,
                                          const char* aName) {
    // Rows are 32 pixels apart from y = 30, so row 4, Date of Birth, sits at y = 158 inside the
    // 200-high group box.
    const int y = 30 + aRow * 32;
    caption(aGroup, aLabel, QRect(16, y, 100, 25));
    auto* field = make<QLineEdit>(aGroup, aName, QRect(120, y, 290, 25));
    field->setReadOnly(true);
    return field;
}

// Start and stop go through the buttons, so they take the same path as a click.
void TDedalusOrmawebFrame::startDevice() {
    bStart->click();
}

void TDedalusOrmawebFrame::stopDevice() {
    bStop->click();
}

void TDedalusOrmawebFrame::bStartClick() {
    fListener.start(ePort->text());
}

void TDedalusOrmawebFrame::bStopClick() {
    fListener.stop();
}

// Works out the size of the parameter text at two bytes per QChar and passes it with the posted
// call; for example, 1000 lines of 20 characters give 40000.
void TDedalusOrmawebFrame::ParseMessage(const QString& aMessage) {
    const TDedalusObservation shown = TDedalusOrmawebProtocol::ParseMessage(aMessage);
    qint64 bytes = 0;
    for (const QString& line : shown.parameters) bytes += line.size() * qint64(sizeof(QChar));
    // shown is copied into the lambda, since the call runs later on the UI thread, after this
    // method has returned.
    onUiThread(
        this, [this, shown] { showObservation(shown); }, bytes);
}

void TDedalusOrmawebFrame::showObservation(const TDedalusObservation& aShown) {
    ePID->setText(aShown.patientId);
    eFirstName->setText(aShown.firstName);
    eLastName->setText(aShown.lastName);
    eSex->setText(aShown.sex);
    eDOB->setText(aShown.birthDate);
    eBedID->setText(aShown.bedId);
    eTime->setText(aShown.time);
    QString parameters = aShown.parameters.join(u'\n');
    // When more segments came than were listed, a last line gives the full count: 1500 parameters
    // show 1000 lines and then "… (1500 parameters in all)".
    if (aShown.parameterCount > aShown.parameters.size())
        parameters += QStringLiteral("\n\u2026 (%1 parameters in all)").arg(aShown.parameterCount);
    mParameters->setPlainText(parameters);
}

QString TDedalusOrmawebFrame::getResponse() const {
    // Fixed text: it is the same whatever was received.
    return TDedalusOrmawebProtocol::getResponse();
}
