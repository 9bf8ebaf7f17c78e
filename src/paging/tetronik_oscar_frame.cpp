#include "paging/tetronik_oscar_frame.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/named.h"
#include "paging/tetronik_oscar_protocol.h"
#include "platform/clock.h"
#include "platform/tcp_server.h"

TTetronikOscarFrame::TTetronikOscarFrame(const QString& aName, QWidget* parent)
    : TInstrumentFrame(aName, parent) {
    setPicture(QStringLiteral(":/pictures/tetronik_oscar.svg"));

    Label1 = named(new QLabel(QStringLiteral("Port"), pHeader), "Label1");
    Label1->move(288, 48);
    ePort = named(new QLineEdit(QStringLiteral("2023"), pHeader), "ePort");
    ePort->setGeometry(288, 66, 185, 23);
    bStart = named(new QPushButton(QStringLiteral("Start"), pHeader), "bStart");
    bStart->setGeometry(288, 100, 90, 27);
    bStop = named(new QPushButton(QStringLiteral("Stop "), pHeader), "bStop");
    bStop->setGeometry(383, 100, 90, 27);
    bStop->setEnabled(false);
    cbBusy = named(new QCheckBox(QStringLiteral("Reply as Busy"), pHeader), "cbBusy");
    cbBusy->move(288, 140);

    mAlarms = named(new QPlainTextEdit(body()), "mAlarms");
    mAlarms->setReadOnly(true);
    mAlarms->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* bodyLayout = new QVBoxLayout(body());
    bodyLayout->setContentsMargins(12, 12, 12, 12);
    bodyLayout->addWidget(mAlarms);

    // No Enable here: the server's controls are always at hand.
    cbEnabled->setChecked(true);
    cbEnabled->hide();

    tcpServer = named(new TTcpServer(this), "tcpServer");
    tcpServer->setListenIPv6(true);
    tcpServer->setOnExecute([this](TTcpConnection& aContext) { tcpServerExecute(aContext); });

    onEvent(bStart, &QPushButton::clicked, [this] { bStartClick(); });
    onEvent(bStop, &QPushButton::clicked, [this] { bStopClick(); });
}

TTetronikOscarFrame::~TTetronikOscarFrame() {
    tcpServer->deactivate();
}

void TTetronikOscarFrame::bStartClick() {
    StartListening();
    bStart->setEnabled(false);
    bStop->setEnabled(true);
}

void TTetronikOscarFrame::bStopClick() {
    StopListening();
    bStart->setEnabled(true);
    bStop->setEnabled(false);
}

void TTetronikOscarFrame::StartListening() {
    tcpServer->listenOn(TTetronikOscarProtocol::ListeningPort(ePort->text()));
}

void TTetronikOscarFrame::StopListening() {
    tcpServer->stopListening();
}

QByteArray TTetronikOscarFrame::GetResponse(const QString& aMessage) {
    const TEspaxAnswer answer = TTetronikOscarProtocol::GetResponse(aMessage);
    if (answer.page) listPage(*answer.page);
    return answer.reply;
}

void TTetronikOscarFrame::ParseAlarm(const QString& aMessage) {
    listPage(TTetronikOscarProtocol::ParseAlarm(aMessage));
}

void TTetronikOscarFrame::listPage(const TEspaxPage& aPage) {
    // Stamped when it arrives, shown when the UI thread gets to it.
    const QString line = TTetronikOscarProtocol::pageListLine(TClock::now(), aPage);
    QMetaObject::invokeMethod(
        this, [this, line] { mAlarms->appendPlainText(line); }, Qt::QueuedConnection);
}

void TTetronikOscarFrame::tcpServerExecute(TTcpConnection& aContext) {
    aContext.sleep(200);
    const QString lIncomingMessage = aContext.readWaiting();
    if (lIncomingMessage.isEmpty()) return;
    ScriviMemo(lIncomingMessage, true);
    ScriviLog(lIncomingMessage, true);

    const QByteArray lReply = GetResponse(lIncomingMessage);
    // Also a bare CR LF when nothing was recognised.
    aContext.write(lReply + "\r\n");
    const QString lSent = QString::fromLatin1(lReply);
    ScriviMemo(lSent, false);
    ScriviLog(lSent, false);
}
