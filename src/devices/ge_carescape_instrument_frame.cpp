/*
 * Panel for the simulated GE Carescape monitor, with port controls in the header, seven alarm
 * boxes in the body and a listener that answers each request. The boxes feed fAlarms through
 * readAlarms. Each request goes through testerPortExecute and GetResponse to TGECarescapeProtocol,
 * which gets the fAlarms snapshot and not the boxes themselves. startDevice and stopDevice press
 * the open and close buttons, so both paths run the same handlers.
 */
#include "devices/ge_carescape_instrument_frame.h"

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/widgets.h"

// readAlarms reads boxes that are created further down, so fAlarms is told to watch them only once
// all seven exist.
TGECarescapeInstrumentFrame::TGECarescapeInstrumentFrame(const QString& aName, QWidget* parent)
    : TInstrumentFrame(aName, parent),
      fAlarms([this] { return readAlarms(); }),
      fListener(this, {.serverName = QStringLiteral("testerPort"),
                       .fallbackPort = TGECarescapeProtocol::kDefaultPort,
                       .ipv6 = true,
                       .stop = TListener::TStop::CloseConnections}) {
    setPicture(QStringLiteral(":/pictures/ge_carescape.svg"));

    lPort = label(pHeader, "lPort", QStringLiteral("Reception Port"), 288, 48);
    // The default text matches TGECarescapeProtocol::kDefaultPort, which the listener also gets as
    // fallbackPort.
    ePort = make<QLineEdit>(pHeader, "ePort", QRect(288, 66, 185, 23), QStringLiteral("5123"));
    addLocalAddress(pHeader, {288, 96}, QRect(288, 114, 185, 23));
    bOpenPort = make<QPushButton>(pHeader, "bOpenPort", QRect(288, 148, 90, 27), QStringLiteral("Open port"));
    bClosePort =
        make<QPushButton>(pHeader, "bClosePort", QRect(383, 148, 90, 27), QStringLiteral("Close port"));

    Label1 = label(body(), "Label1", QStringLiteral("Active Alarms"), 40, 12);
    QFont heading = Label1->font();
    heading.setBold(true);
    Label1->setFont(heading);
    // Sized for the plain font when made; bold is wider.
    Label1->adjustSize();
    cbAritmiaSospesa = newAlarmBox(QStringLiteral("Aritmia sospesa"), "cbAritmiaSospesa", 40, 38);
    cbBradi = newAlarmBox(QStringLiteral("Bradi"), "cbBradi", 40, 64);
    cbAsistolia = newAlarmBox(QStringLiteral("Asistolia"), "cbAsistolia", 40, 90);
    cbBraccialeNIBPAllentato =
        newAlarmBox(QStringLiteral("Bracciale NIBP Allentato"), "cbBraccialeNIBPAllentato", 40, 116);
    cbDispositivoDiAllarmeRemotoScollegato =
        newAlarmBox(QStringLiteral("Dispositivo Di Allarme Remoto Scollegato"),
                    "cbDispositivoDiAllarmeRemotoScollegato", 40, 142);
    // These two boxes select whole stored answers that take precedence over the five slot boxes.
    cbAsistolie = newAlarmBox(QStringLiteral("Asystolie (Zezozez)"), "cbAsistolie", 380, 38);
    cbNibd = newAlarmBox(QStringLiteral("NIBD (Zezozez)"), "cbNibd", 380, 64);

    // Exactly the boxes that readAlarms reads.
    fAlarms.watch(this, {cbAritmiaSospesa, cbBradi, cbAsistolia, cbBraccialeNIBPAllentato,
                         cbDispositivoDiAllarmeRemotoScollegato, cbAsistolie, cbNibd});
    fListener.setButtons(bOpenPort, bClosePort);
    // Every incoming message becomes one call of testerPortExecute.
    fListener.serve({.reply = [this](const QString& aMessage) { return testerPortExecute(aMessage); }});

    onEvent(bOpenPort, &QPushButton::clicked, [this] { bOpenPortClick(); });
    onEvent(bClosePort, &QPushButton::clicked, [this] { bClosePortClick(); });
}

void TGECarescapeInstrumentFrame::startDevice() {
    // Runs the same path as a user click.
    bOpenPort->click();
}

void TGECarescapeInstrumentFrame::stopDevice() {
    bClosePort->click();
}

QCheckBox* TGECarescapeInstrumentFrame::newAlarmBox(const QString& aCaption, const char* aName, int aX,
                                                    int aY) {
    return make<QCheckBox>(body(), aName, at(aX, aY), aCaption);
}

TGECarescapeAlarms TGECarescapeInstrumentFrame::readAlarms() const {
    TGECarescapeAlarms alarms;
    // Order matters: entries 0 to 4 fill slots 1 to 5 of the composed frame, so they must stay in
    // the order of the slot pieces.
    alarms.alarmSlots = {cbAritmiaSospesa->isChecked(), cbBradi->isChecked(), cbAsistolia->isChecked(),
                         cbBraccialeNIBPAllentato->isChecked(),
                         cbDispositivoDiAllarmeRemotoScollegato->isChecked()};
    alarms.asystolie = cbAsistolie->isChecked();
    alarms.nibd = cbNibd->isChecked();
    return alarms;
}

void TGECarescapeInstrumentFrame::bOpenPortClick() {
    fListener.start(ePort->text());
}

void TGECarescapeInstrumentFrame::bClosePortClick() {
    fListener.stop();
}

QByteArray TGECarescapeInstrumentFrame::GetResponse(const QString& aMessage) const {
    // Uses the snapshot from fAlarms, not the boxes, so it never touches widgets.
    return TGECarescapeProtocol::GetResponse(aMessage, fAlarms.get());
}

QByteArray TGECarescapeInstrumentFrame::GetAlarmResponse() const {
    return TGECarescapeProtocol::GetAlarmResponse(fAlarms.get());
}

QByteArray TGECarescapeInstrumentFrame::GetParameterResponse() const {
    return TGECarescapeProtocol::GetParameterResponse();
}

std::optional<TReply> TGECarescapeInstrumentFrame::testerPortExecute(const QString& lIncomingMessage) {
    const QByteArray lReply = GetResponse(lIncomingMessage);
    // Empty means the message was shorter than 16 characters or its 16th character was neither
    // 0x00 nor 0x04. That case is logged and no reply is returned.
    if (lReply.isEmpty()) {
        ScriviMemo(QStringLiteral("Messaggio non riconosciuto"), true);
        return std::nullopt;
    }
    return TReply::bytes(lReply);
}
