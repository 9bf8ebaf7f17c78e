#include "paging/web_alarm_instrument_frame.h"

#include <QFontDatabase>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "core/event_list.h"
#include "core/widgets.h"
#include "paging/web_alarm_cycle.h"
#include "paging/web_alarm_kill_script.h"
#include "platform/app_context.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/tcp_connection.h"
#include "platform/tcp_server.h"

namespace {

constexpr quint16 kFallbackPort = 4567;
constexpr int kWaitMs = 1000;

QLineEdit* box(QWidget* parent, const char* name, QRect geometry, const QString& text) {
    return make<QLineEdit>(parent, name, geometry, text);
}

}  // namespace

TWebAlarmInstrumentFrame::TWebAlarmInstrumentFrame(const QString& aName, QWidget* parent)
    : TInstrumentFrame(aName, parent), fListener(this, {.fallbackPort = kFallbackPort, .ipv6 = true}) {
    setPicture(QStringLiteral(":/pictures/web_alarm.svg"));
    // Until Enable shows the body, the header stays at the top instead of floating mid-panel.
    pMain->layout()->setAlignment(pHeader, Qt::AlignTop);
    buildHeader();
    buildBody();

    TimerHttp = named(new QTimer(this), QStringLiteral("TimerHttp"));
    TimerWait = named(new QTimer(this), QStringLiteral("TimerWait"));
    TimerWait->setSingleShot(true);
    TimerWait->setInterval(kWaitMs);

    onEvent(bSendAlarm, &QPushButton::clicked, [this] { bSendAlarmClick(); });
    onEvent(Button1, &QPushButton::clicked, [this] { Button1Click(); });
    onEvent(TimerHttp, &QTimer::timeout, [this] { TimerHttpTimer(); });
    onEvent(TimerWait, &QTimer::timeout, [this] { openNext(); });
    fListener.serve([this](TTcpConnection& aConnection) { tcpServerExecute(aConnection); });
    // Each mode tells its own state: the listener in server mode, the browser cycle in client mode.
    inUseWhile(fListener.server(), [this] { return rbServer->isChecked(); });
    connect(rbServer, &QRadioButton::toggled, this, [this] { recheckSharedPorts(); });
    watch([this] { return rbClient->isChecked() ? clientStatus() : QString(); });
}

QString TWebAlarmInstrumentFrame::clientStatus() const {
    if (!TimerHttp->isActive() && !TimerWait->isActive()) return QStringLiteral("Client: stopped");
    return QStringLiteral("Client: opening %1 in the browser").arg(edUrl->text());
}

void TWebAlarmInstrumentFrame::buildHeader() {
    rbServer = make<QRadioButton>(pHeader, "rbServer", at(290, 16), QStringLiteral("Server"));
    rbClient = make<QRadioButton>(pHeader, "rbClient", at(380, 16), QStringLiteral("Client"));
    rbClient->setChecked(true);
    lPort = label(pHeader, "lPort", QStringLiteral("lPort"), 290, 51);
    ePort = box(pHeader, "ePort", QRect(362, 47, 70, 22), QStringLiteral("20010"));
    lIP = label(pHeader, "lIP", QStringLiteral("lIP"), 452, 51);
    eIP = box(pHeader, "eIP", QRect(522, 47, 100, 22), QStringLiteral("127.0.0.1"));
    Label1 = label(pHeader, "Label1", QStringLiteral("Sec Open"), 290, 85);
    edOpen = box(pHeader, "edOpen", QRect(362, 81, 70, 22), QStringLiteral("3"));
    Label2 = label(pHeader, "Label2", QStringLiteral("Sec close"), 452, 85);
    edClose = box(pHeader, "edClose", QRect(522, 81, 70, 22), QStringLiteral("5"));
    lRepeat = label(pHeader, "lRepeat", QStringLiteral("Repeat"), 290, 119);
    edRepeat = box(pHeader, "edRepeat", QRect(362, 115, 70, 22), QStringLiteral("1"));
    labelAuto = label(pHeader, "labelAuto", QStringLiteral("-"), 452, 119);
    addLocalAddress(pHeader, {290, 153}, QRect(362, 149, 122, 22));
    lUrl = label(pHeader, "lUrl", QStringLiteral("URL"), 40, 201);
    edUrl = box(pHeader, "edUrl", QRect(80, 197, 570, 22), QString());
    for (QWidget* clientOnly : {static_cast<QWidget*>(lRepeat), static_cast<QWidget*>(edRepeat),
                                static_cast<QWidget*>(lUrl), static_cast<QWidget*>(edUrl)})
        clientOnly->hide();
}

void TWebAlarmInstrumentFrame::buildBody() {
    Panel1 = make<QFrame>(pBody, "Panel1", QRect());
    Panel1->setFixedHeight(44);
    bSendAlarm = make<QPushButton>(Panel1, "bSendAlarm", QRect(0, 8, 100, 28), QStringLiteral("START"));
    Button1 = make<QPushButton>(Panel1, "Button1", QRect(108, 8, 100, 28), QStringLiteral("STOP"));

    // The list fills the body and scrolls itself, so it takes the scroll box's place.
    MemoMsg = make<TEventList>(pBody, "MemoMsg", QRect());
    MemoMsg->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoMsg->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    sbScroll->hide();
    pBody->layout()->setContentsMargins(8, 0, 8, 8);
    pBody->layout()->addWidget(Panel1);
    pBody->layout()->addWidget(MemoMsg);
}

void TWebAlarmInstrumentFrame::cbEnabledClick() {
    TInstrumentFrame::cbEnabledClick();
    if (rbServer->isChecked()) {
        StartListening();
        Panel1->hide();
    } else {
        applyClientMode();
    }
}

void TWebAlarmInstrumentFrame::applyClientMode() {
    Panel1->show();
    fUrl = TAppContext::argument(2);
    edUrl->setText(fUrl);
    edUrl->show();
    lUrl->show();
    fTot = TWebAlarmCycle::repeat(TAppContext::argument(3));
    TimerHttp->setInterval(TWebAlarmCycle::intervalMs(edOpen->text(), TWebAlarmCycle::kDefaultOpenSeconds));
    edRepeat->setText(QString::number(fTot));
    edRepeat->show();
    lRepeat->show();
}

void TWebAlarmInstrumentFrame::startDevice() {
    if (!cbEnabled->isChecked())
        setEnabledTick(true);
    else if (rbServer->isChecked() && !fListener.server()->active())
        runGuarded([this] { StartListening(); });
    if (rbClient->isChecked()) bSendAlarm->click();
}

void TWebAlarmInstrumentFrame::stopDevice() {
    Button1->click();
    // Any click on Enable applies the mode anew, listening too, so the tick goes without its handler.
    setEnabledTickQuietly(false);
    runGuarded([this] { fListener.stop(); });
}

void TWebAlarmInstrumentFrame::StartListening() {
    fListener.start(ePort->text());
}

void TWebAlarmInstrumentFrame::bSendAlarmClick() {
    if (!TWebAlarmCycle::canStart(edOpen->text(), edClose->text())) {
        TDialogs::current().showMessage(TWebAlarmCycle::refusal());
        return;
    }
    // Already on (or amid an open phase's openings): the cycle goes on as it is.
    if (TimerHttp->isActive() || TimerWait->isActive()) return;
    startCycleTimer(TimerHttp->interval());
}

void TWebAlarmInstrumentFrame::Button1Click() {
    TimerHttp->stop();
    // Openings still due in this open phase are dropped too.
    TimerWait->stop();
}

void TWebAlarmInstrumentFrame::TimerHttpTimer() {
    TimerHttp->stop();
    if (fUrl.isEmpty()) return;
    fUrl = edUrl->text();
    switch (TWebAlarmCycle::phase(TimerHttp->interval(), edOpen->text(), edClose->text())) {
        case TWebAlarmCycle::TPhase::Close:
            closePhase();
            break;
        case TWebAlarmCycle::TPhase::Open:
            fTot = TWebAlarmCycle::openings(edRepeat->text());
            fOpened = 0;
            openNext();
            break;
        case TWebAlarmCycle::TPhase::None:
            break;
    }
}

void TWebAlarmInstrumentFrame::closePhase() {
    TWebAlarmKillScript::ensure();
    const QString script = TWebAlarmKillScript::path();
    // Only a step carried out is listed; a failed one ends the cycle, as a file error does.
    if (!TDialogs::current().runScript(script)) {
        reportError(QStringLiteral("Cannot run the script \"%1\" that ends the browser").arg(script));
        return;
    }
    list(TWebAlarmCycle::stopWord());
    startCycleTimer(TWebAlarmCycle::intervalMs(edOpen->text(), TWebAlarmCycle::kDefaultOpenSeconds));
}

void TWebAlarmInstrumentFrame::openNext() {
    if (fOpened >= fTot) {
        startCycleTimer(TWebAlarmCycle::intervalMs(edClose->text(), TWebAlarmCycle::kDefaultCloseSeconds));
        return;
    }
    const TWebAlarmCycle::TOpening opening = TWebAlarmCycle::next(edUrl->text());
    if (!TDialogs::current().openAddress(opening.address)) {
        reportError(QStringLiteral("Cannot open the address \"%1\"").arg(opening.address));
        return;
    }
    edUrl->setText(opening.address);
    list(opening.word);
    ++fOpened;
    // The pause between openings runs on the event loop, so the window stays responsive.
    TimerWait->start();
}

void TWebAlarmInstrumentFrame::startCycleTimer(int aIntervalMs) {
    TimerHttp->setInterval(aIntervalMs);
    if (aIntervalMs > 0) TimerHttp->start();
}

void TWebAlarmInstrumentFrame::list(const QString& aWord) {
    MemoMsg->append(TWebAlarmCycle::line(TClock::now(), aWord));
}

void TWebAlarmInstrumentFrame::tcpServerExecute(TTcpConnection& aConnection) {
    // Sleeps on the socket while the peer is quiet.
    if (!aConnection.waitForInput(-1)) return;
    // No more than the list shows whole: a flood becomes more entries, never a cut one.
    const QString lText = aConnection.readWaiting(TEventList::kReadPiece);
    if (lText.isEmpty()) return;
    // Lines from one thread keep their order, so a connection's entries do too.
    MemoMsg->append(lText);
}
