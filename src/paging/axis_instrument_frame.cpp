#include "paging/axis_instrument_frame.h"

#include <QFontDatabase>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "paging/axis_entry.h"
#include "platform/clock.h"
#include "platform/tcp_connection.h"
#include "platform/tcp_server.h"

TAxisInstrumentFrame::TAxisInstrumentFrame(const QString& aName, QWidget* parent)
    : TInstrumentFrame(aName, parent) {
    setPicture(QStringLiteral(":/pictures/axis.svg"));

    lPort = new QLabel(QStringLiteral("Port"), pHeader);
    lPort->setObjectName(QStringLiteral("lPort"));
    lPort->move(290, 47);
    ePort = new QLineEdit(QString::number(TAxisEntry::kDefaultPort), pHeader);
    ePort->setObjectName(QStringLiteral("ePort"));
    ePort->setGeometry(324, 44, 70, 22);

    // The box fills the body and scrolls itself, so it takes the scroll box's place.
    MemoMsg = new QPlainTextEdit(pBody);
    MemoMsg->setObjectName(QStringLiteral("MemoMsg"));
    MemoMsg->setReadOnly(true);
    MemoMsg->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    sbScroll->hide();
    pBody->layout()->setContentsMargins(8, 0, 8, 8);
    pBody->layout()->addWidget(MemoMsg);

    tcpServer = new TTcpServer(this);
    tcpServer->setObjectName(QStringLiteral("tcpServer"));
    tcpServer->setOnExecute([this](TTcpConnection& aConnection) { tcpServerExecute(aConnection); });
}

TAxisInstrumentFrame::~TAxisInstrumentFrame() {
    tcpServer->deactivate();
}

void TAxisInstrumentFrame::cbEnabledClick() {
    TInstrumentFrame::cbEnabledClick();
    StartListening();
}

void TAxisInstrumentFrame::StartListening() {
    tcpServer->listenOn(TAxisEntry::listenPort(ePort->text()));
}

void TAxisInstrumentFrame::tcpServerExecute(TTcpConnection& aConnection) {
    // Sleeps on the socket while the peer is quiet.
    if (!aConnection.waitForInput(-1)) return;
    const QString lText = aConnection.readWaiting();
    if (lText.isEmpty()) return;
    const QString lEntry = TAxisEntry::line(TClock::now(), lText);
    // Queued calls from one thread keep their order, so a connection's entries do too.
    QMetaObject::invokeMethod(
        this, [this, lEntry] { MemoMsg->appendPlainText(lEntry); }, Qt::QueuedConnection);
}
