#include "paging/axis_instrument_frame.h"

#include <QFontDatabase>
#include <QLayout>
#include <QLineEdit>

#include "core/event_list.h"
#include "core/widgets.h"
#include "paging/axis_protocol.h"
#include "platform/clock.h"
#include "platform/tcp_connection.h"
#include "platform/tcp_server.h"

TAxisInstrumentFrame::TAxisInstrumentFrame(const QString& aName, QWidget* parent)
    : TInstrumentFrame(aName, parent),
      fListener(this, {.fallbackPort = TAxisProtocol::kFallbackPort, .ipv6 = true}) {
    setPicture(QStringLiteral(":/pictures/axis.svg"));

    lPort = label(pHeader, "lPort", QStringLiteral("Port"), 290, 47);
    ePort = make<QLineEdit>(pHeader, "ePort", QRect(324, 44, 70, 22),
                            QString::number(TAxisProtocol::kDefaultPort));
    addLocalAddress(pHeader, {290, 75}, QRect(344, 72, 122, 22));

    // The box fills the body and scrolls itself, so it takes the scroll box's place.
    MemoMsg = make<TEventList>(pBody, "MemoMsg", QRect());
    MemoMsg->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    sbScroll->hide();
    pBody->layout()->setContentsMargins(8, 0, 8, 8);
    pBody->layout()->addWidget(MemoMsg);

    fListener.serve([this](TTcpConnection& aConnection) { tcpServerExecute(aConnection); });
}

void TAxisInstrumentFrame::cbEnabledClick() {
    TInstrumentFrame::cbEnabledClick();
    StartListening();
}

void TAxisInstrumentFrame::startDevice() {
    // A tick listens; one already there listens again only when it stopped.
    if (!cbEnabled->isChecked())
        setEnabledTick(true);
    else if (!fListener.server()->active())
        runGuarded([this] { StartListening(); });
}

void TAxisInstrumentFrame::stopDevice() {
    // Any click on Enable listens anew, so the tick goes without its handler.
    setEnabledTickQuietly(false);
    runGuarded([this] { fListener.stop(); });
}

void TAxisInstrumentFrame::StartListening() {
    fListener.start(ePort->text());
}

void TAxisInstrumentFrame::tcpServerExecute(TTcpConnection& aConnection) {
    // Sleeps on the socket while the peer is quiet.
    if (!aConnection.waitForInput(-1)) return;
    // No more than the list shows whole: a flood becomes more entries, never a cut one.
    const QString lText = aConnection.readWaiting(TEventList::kReadPiece);
    if (lText.isEmpty()) return;
    const QString lEntry = TAxisProtocol::line(TClock::now(), lText);
    // Lines from one thread keep their order, so a connection's entries do too.
    MemoMsg->append(lEntry);
}
