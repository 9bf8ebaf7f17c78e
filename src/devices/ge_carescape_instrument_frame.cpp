#include "devices/ge_carescape_instrument_frame.h"

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/named.h"
#include "platform/tcp_server.h"

TGECarescapeInstrumentFrame::TGECarescapeInstrumentFrame(const QString& aName, QWidget* parent)
    : TInstrumentFrame(aName, parent) {
    setPicture(QStringLiteral(":/pictures/ge_carescape.svg"));

    lPort = named(new QLabel(QStringLiteral("Reception Port"), pHeader), "lPort");
    lPort->move(288, 48);
    ePort = named(new QLineEdit(QStringLiteral("5123"), pHeader), "ePort");
    ePort->setGeometry(288, 66, 185, 23);
    bOpenPort = named(new QPushButton(QStringLiteral("Open port"), pHeader), "bOpenPort");
    bOpenPort->setGeometry(288, 100, 90, 27);
    bClosePort = named(new QPushButton(QStringLiteral("Close port"), pHeader), "bClosePort");
    bClosePort->setGeometry(383, 100, 90, 27);
    bClosePort->setEnabled(false);

    Label1 = named(new QLabel(QStringLiteral("Active Alarms"), body()), "Label1");
    QFont heading = Label1->font();
    heading.setBold(true);
    Label1->setFont(heading);
    Label1->move(40, 12);
    cbAritmiaSospesa = newAlarmBox(QStringLiteral("Aritmia sospesa"), "cbAritmiaSospesa", 40, 38);
    cbBradi = newAlarmBox(QStringLiteral("Bradi"), "cbBradi", 40, 64);
    cbAsistolia = newAlarmBox(QStringLiteral("Asistolia"), "cbAsistolia", 40, 90);
    cbBraccialeNIBPAllentato =
        newAlarmBox(QStringLiteral("Bracciale NIBP Allentato"), "cbBraccialeNIBPAllentato", 40, 116);
    cbDispositivoDiAllarmeRemotoScollegato =
        newAlarmBox(QStringLiteral("Dispositivo Di Allarme Remoto Scollegato"),
                    "cbDispositivoDiAllarmeRemotoScollegato", 40, 142);
    cbAsistolie = newAlarmBox(QStringLiteral("Asystolie (Zezozez)"), "cbAsistolie", 380, 38);
    cbNibd = newAlarmBox(QStringLiteral("NIBD (Zezozez)"), "cbNibd", 380, 64);

    testerPort = named(new TTcpServer(this), "testerPort");
    testerPort->setListenIPv6(true);
    testerPort->setOnExecute([this](TTcpConnection& aContext) { testerPortExecute(aContext); });

    onEvent(bOpenPort, &QPushButton::clicked, [this] { bOpenPortClick(); });
    onEvent(bClosePort, &QPushButton::clicked, [this] { bClosePortClick(); });
}

TGECarescapeInstrumentFrame::~TGECarescapeInstrumentFrame() {
    // Before the members the connection threads read go away.
    testerPort->deactivate();
}

QCheckBox* TGECarescapeInstrumentFrame::newAlarmBox(const QString& aCaption, const char* aName, int aX,
                                                    int aY) {
    auto* box = named(new QCheckBox(aCaption, body()), aName);
    box->move(aX, aY);
    onEvent(box, &QCheckBox::toggled, [this] { refreshAlarms(); });
    return box;
}

void TGECarescapeInstrumentFrame::refreshAlarms() {
    TGECarescapeAlarms alarms;
    alarms.alarmSlots = {cbAritmiaSospesa->isChecked(), cbBradi->isChecked(), cbAsistolia->isChecked(),
                         cbBraccialeNIBPAllentato->isChecked(),
                         cbDispositivoDiAllarmeRemotoScollegato->isChecked()};
    alarms.asystolie = cbAsistolie->isChecked();
    alarms.nibd = cbNibd->isChecked();
    std::lock_guard lock(fAlarmsLock);
    fAlarms = alarms;
}

void TGECarescapeInstrumentFrame::bOpenPortClick() {
    testerPort->setDefaultPort(TGECarescapeFrames::ListeningPort(ePort->text()));
    testerPort->setActive(true);
    bClosePort->setEnabled(true);
    bOpenPort->setEnabled(false);
}

void TGECarescapeInstrumentFrame::bClosePortClick() {
    testerPort->setActive(false);
    bOpenPort->setEnabled(true);
    bClosePort->setEnabled(false);
}

TGECarescapeAlarms TGECarescapeInstrumentFrame::alarms() const {
    std::lock_guard lock(fAlarmsLock);
    return fAlarms;
}

QByteArray TGECarescapeInstrumentFrame::GetResponse(const QString& aMessage) const {
    return TGECarescapeFrames::GetResponse(aMessage, alarms());
}

QByteArray TGECarescapeInstrumentFrame::GetAlarmResponse() const {
    return TGECarescapeFrames::GetAlarmResponse(alarms());
}

QByteArray TGECarescapeInstrumentFrame::GetParameterResponse() const {
    return TGECarescapeFrames::GetParameterResponse();
}

void TGECarescapeInstrumentFrame::testerPortExecute(TTcpConnection& aContext) {
    aContext.sleep(200);
    const QString lIncomingMessage = aContext.readWaiting();
    if (lIncomingMessage.isEmpty()) return;
    ScriviMemo(lIncomingMessage, true);

    const QByteArray lReply = GetResponse(lIncomingMessage);
    if (lReply.isEmpty()) {
        ScriviMemo(QStringLiteral("Messaggio non riconosciuto"), true);
        return;
    }
    aContext.write(lReply + "\r\n");
    ScriviMemo(QString::fromLatin1(lReply), false);
}
