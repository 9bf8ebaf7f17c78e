/*
 * Hosts a simulated Tetronik Oscar paging server panel: a listener answers each incoming message
 * with the protocol's fixed replies, and any page-start request found is listed with the time it
 * is handled. The Start and Stop buttons drive the listener, and the device start and stop hooks
 * click those buttons, so both paths run the same handlers.
 */
#include "paging/tetronik_oscar_frame.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/event_list.h"
#include "core/widgets.h"
#include "paging/tetronik_oscar_protocol.h"
#include "platform/clock.h"

TTetronikOscarFrame::TTetronikOscarFrame(const QString& aName, QWidget* parent)
    : TInstrumentFrame(aName, parent),
      fListener(this, {.fallbackPort = TTetronikOscarProtocol::kDefaultPort, .ipv6 = true}) {
    setPicture(QStringLiteral(":/pictures/tetronik_oscar.svg"));

    Label1 = label(pHeader, "Label1", QStringLiteral("Port"), 288, 48);
    // The default text matches TTetronikOscarProtocol::kDefaultPort.
    ePort = make<QLineEdit>(pHeader, "ePort", QRect(288, 66, 185, 23), QStringLiteral("2023"));
    addLocalAddress(pHeader, {288, 96}, QRect(288, 114, 185, 23));
    bStart = make<QPushButton>(pHeader, "bStart", QRect(288, 148, 90, 27), QStringLiteral("Start"));
    bStop = make<QPushButton>(pHeader, "bStop", QRect(383, 148, 90, 27), QStringLiteral("Stop "));
    cbBusy = make<QCheckBox>(pHeader, "cbBusy", at(288, 188), QStringLiteral("Reply as Busy"));

    mAlarms = make<TEventList>(body(), "mAlarms", QRect());
    mAlarms->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* bodyLayout = new QVBoxLayout(body());
    bodyLayout->setContentsMargins(12, 12, 12, 12);
    bodyLayout->addWidget(mAlarms);

    // No Enable here: the server's controls are always at hand.
    cbEnabled->setChecked(true);
    cbEnabled->hide();

    fListener.setButtons(bStart, bStop);
    // Also a bare CR LF when nothing was recognised.
    fListener.serve({.log = true, .reply = [this](const QString& aMessage) {
                         // The reply goes through the frame's own GetResponse, so a page start is
                         // listed as well as answered.
                         return TReply::bytes(GetResponse(aMessage));
                     }});

    onEvent(bStart, &QPushButton::clicked, [this] { bStartClick(); });
    onEvent(bStop, &QPushButton::clicked, [this] { bStopClick(); });
}

void TTetronikOscarFrame::startDevice() {
    // Clicking instead of calling keeps the device path and the button path on one handler.
    bStart->click();
}

void TTetronikOscarFrame::stopDevice() {
    bStop->click();
}

void TTetronikOscarFrame::bStartClick() {
    fListener.start(ePort->text());
}

void TTetronikOscarFrame::bStopClick() {
    fListener.stop();
}

QByteArray TTetronikOscarFrame::GetResponse(const QString& aMessage) {
    const TEspaxAnswer answer = TTetronikOscarProtocol::GetResponse(aMessage);
    // Only a page-start request carries a page; login and heartbeat answers list nothing.
    if (answer.page) listPage(*answer.page);
    return answer.reply;
}

void TTetronikOscarFrame::ParseAlarm(const QString& aMessage) {
    // Lists the page parsed from the message without building any reply.
    listPage(TTetronikOscarProtocol::ParseAlarm(aMessage));
}

void TTetronikOscarFrame::listPage(const TEspaxPage& aPage) {
    // Stamped when it arrives, shown when the UI thread gets to it.
    const QString line = TTetronikOscarProtocol::pageListLine(TClock::now(), aPage);
    mAlarms->append(line);
}
