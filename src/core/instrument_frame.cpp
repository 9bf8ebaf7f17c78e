#include "core/instrument_frame.h"

#include <QChildEvent>
#include <QDateTime>
#include <QFontMetrics>
#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>
#include <QtEndian>
#include <algorithm>
#include <mutex>

#include "core/faults_box.h"
#include "core/log_manager.h"
#include "core/message_notification.h"
#include "core/picture_box.h"
#include "core/string_utils.h"
#include "core/widgets.h"
#include "platform/app_context.h"
#include "platform/clock.h"
#include "platform/error_reporter.h"
#include "platform/event_bus.h"
#include "platform/local_address.h"
#include "platform/socket_port.h"
#include "platform/tcp_server.h"

namespace {

const int kStatusRefreshMs = 500;
// The room under the lowest control of the header.
const int kHeaderMargin = 8;

// Holds controls at fixed positions and asks for the room they take, so the
// panel grows to show them all.
class TBodyArea : public QWidget {
public:
    using QWidget::QWidget;

    QSize minimumSizeHint() const override {
        // A simulator that lays its body out asks its layout instead.
        if (layout()) return QWidget::minimumSizeHint();
        const QRect used = childrenRect();
        return used.isEmpty() ? QSize() : QSize(used.right() + 8, used.bottom() + 8);
    }

protected:
    void childEvent(QChildEvent* event) override {
        QWidget::childEvent(event);
        // Children get their positions after they are added; measure once they have.
        QTimer::singleShot(0, this, [this] { updateGeometry(); });
    }
};

// The header takes the height its controls reach, no more: what a panel leaves free
// of the fixed picture and Enable goes to its body, so a small screen shows it whole.
class THeaderArea : public QFrame {
public:
    using QFrame::QFrame;

    QSize sizeHint() const override { return minimumSizeHint(); }
    QSize minimumSizeHint() const override {
        const QRect used = childrenRect();
        // Only the height: the panel's width is its own.
        return used.isEmpty() ? QSize() : QSize(0, used.bottom() + kHeaderMargin);
    }

protected:
    void childEvent(QChildEvent* event) override {
        QFrame::childEvent(event);
        QTimer::singleShot(0, this, [this] { updateGeometry(); });
    }
    // A control shown or hidden, as a mode's group, asks its parent to lay out again.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) updateGeometry();
        return QFrame::event(event);
    }
};

QFrame* newPanel(QWidget* parent, const char* name) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    return panel;
}

QString clients(int count) {
    return count == 1 ? QStringLiteral("1 client") : QStringLiteral("%1 clients").arg(count);
}

QString listening(const QHostAddress& address, quint16 port, int count) {
    return QStringLiteral("Listening on %1 \u00b7 %2")
        .arg(TLocalAddress::withPort(address, port), clients(count));
}

// The panels by the ports they listen on and then by address, as last checked (UI thread):
// a warning weighs a panel against those that may share its port and address only, so a
// hospital of ten thousand pumps on one port, each at an address of its own, costs no more
// per panel than one.
struct TPortHolders {
    // Every panel on the port, in the order they claimed it.
    QList<TInstrumentFrame*> all;
    // By addressKey(); "" holds the panels on every address.
    QHash<QString, QList<TInstrumentFrame*>> byAddress;
};

QHash<quint16, TPortHolders>& panelsByPort() {
    static QHash<quint16, TPortHolders> panels;
    return panels;
}

// The panels that show a warning now: the only ones a change of another's claim can concern.
QSet<TInstrumentFrame*>& warnedPanels() {
    static QSet<TInstrumentFrame*> panels;
    return panels;
}

// One key for the spellings of an address that meet as QHostAddress's tolerant comparison
// has them (an IPv4 address, its mapped and compatible IPv6 forms; ::1 and 127.0.0.1);
// "" for every address.
QString addressKey(const QString& aAddress, const QHostAddress& aParsed) {
    if (aAddress.isEmpty()) return {};
    if (aParsed.isNull()) return QStringLiteral("name ") + aAddress;
    if (aParsed.protocol() == QAbstractSocket::IPv6Protocol) {
        const Q_IPV6ADDR bytes = aParsed.toIPv6Address();
        const auto word = [&bytes](int at) { return qFromBigEndian<quint32>(bytes.c + at); };
        if (word(0) == 0 && word(4) == 0 && (word(8) == 0 || word(8) == 0xffff)) {
            const quint32 ipv4 = word(8) == 0 && word(12) == 1 ? 0x7f000001 : word(12);
            return QHostAddress(ipv4).toString();
        }
        QHostAddress unscoped = aParsed;
        unscoped.setScopeId({});
        return unscoped.toString();
    }
    return aParsed.toString();
}

// "STAMP MESSAGE". The reply that a panel keeps and its connections send within one
// second is stamped once, and the traffic lines that hold it share one text.
QString stamped(const QString& aStamp, const QString& aMessage) {
    static std::mutex lock;
    static QString lastStamp;
    static QString lastMessage;
    static QString lastText;
    std::lock_guard guard(lock);
    // The same characters in the same place: one text, handed out again.
    const bool same = !aMessage.isEmpty() && aMessage.constData() == lastMessage.constData() &&
                      aMessage.size() == lastMessage.size() && aStamp == lastStamp;
    if (same) return lastText;
    // Sized once: appending would round the room up to a power of two, and the pane, which
    // counts the characters, would hold twice what it counts.
    QString text;
    text.reserve(aStamp.size() + 1 + aMessage.size());
    text.append(aStamp).append(u' ').append(aMessage);
    // Only a text held elsewhere too, as a kept reply is, can come again; a message
    // received is new each time and would only push the reply out.
    if (!aMessage.isDetached()) {
        lastStamp = aStamp;
        lastMessage = aMessage;
        lastText = text;
    }
    return text;
}

}  // namespace

TInstrumentFrame::TInstrumentFrame(const QString& aName, QWidget* parent)
    : QFrame(parent), FInstrumentName(aName), fLogName(aName) {
    setObjectName(TStringUtils::trim(aName).remove(' '));
    resize(690, 485);
    setFrameShape(QFrame::StyledPanel);

    auto* frameLayout = new QVBoxLayout(this);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    pMain = newPanel(this, "pMain");
    frameLayout->addWidget(pMain);

    auto* mainLayout = new QVBoxLayout(pMain);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    pHeader = new THeaderArea(pMain);
    pHeader->setObjectName("pHeader");
    pHeader->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    mainLayout->addWidget(pHeader);

    instrumentImage = new TPictureBox(pHeader);
    instrumentImage->setObjectName("instrumentImage");
    instrumentImage->setGeometry(40, 36, 150, 75);
    setPicture(QStringLiteral(":/pictures/instrument.svg"));

    lInstrumentName = new QLabel(aName, pHeader);
    lInstrumentName->setObjectName("lInstrumentName");
    QFont bold(QStringLiteral("Tahoma"));
    bold.setBold(true);
    lInstrumentName->setFont(bold);
    lInstrumentName->move(40, 16);

    cbEnabled = new QCheckBox(QStringLiteral("Enable"), pHeader);
    cbEnabled->setObjectName("cbEnabled");
    cbEnabled->move(40, 118);

    // A strip of its own under the header, since simulators resize and cover the header.
    lConnection = new QLabel(pMain);
    lConnection->setObjectName("lConnection");
    lConnection->setContentsMargins(40, 2, 8, 2);
    lConnection->setFixedHeight(lConnection->fontMetrics().height() + 4);
    // A long error stays on its line and in the tooltip instead of widening the panel.
    lConnection->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    mainLayout->addWidget(lConnection);

    pBody = newPanel(pMain, "pBody");
    mainLayout->addWidget(pBody, 1);
    auto* bodyLayout = new QVBoxLayout(pBody);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    sbScroll = new TBodyArea(pBody);
    sbScroll->setObjectName("sbScroll");
    bodyLayout->addWidget(sbScroll);
    pBody->hide();
    // While the body is hidden, the header stays at the top of a panel taller than it.
    mainLayout->addStretch();

    fStatusTimer = new QTimer(this);
    fStatusTimer->setInterval(kStatusRefreshMs);
    connect(fStatusTimer, &QTimer::timeout, this, &TInstrumentFrame::refreshStatus);
    // Headless, nobody looks at the line: it is written when something reads it, and
    // thousands of idle panels cost nothing.
    if (!TAppContext::headless()) fStatusTimer->start();

    // toggled, not clicked: a tick set from code runs the handler as well.
    onEvent(cbEnabled, &QCheckBox::toggled, [this] { cbEnabledClick(); });
}

TInstrumentFrame::~TInstrumentFrame() {
    // Warnings about this panel go with it.
    const QList<quint16> ports = fClaim.ports;
    claimPorts({}, {});
    warnedPanels().remove(this);
    recheckWarned(ports);
}

void TInstrumentFrame::addLocalAddress(QWidget* aParent, QPoint aCaptionAt, QRect aBox,
                                       const QString& aCaption) {
    lLocalAddress = make<QLabel>(aParent, "lLocalAddress", QRect(aCaptionAt, QSize()), aCaption);
    eLocalAddress = make<QLineEdit>(aParent, "eLocalAddress", aBox);
    eLocalAddress->setPlaceholderText(QStringLiteral("any"));
    eLocalAddress->setToolTip(
        QStringLiteral("The local address to listen on or connect from; empty for any address"));
    connect(eLocalAddress, &QLineEdit::textChanged, this, [this] { recheckSharedPorts(); });
    if (auto* port = findChild<QLineEdit*>(QStringLiteral("ePort")))
        connect(port, &QLineEdit::textChanged, this, [this] { recheckSharedPorts(); });
}

QString TInstrumentFrame::localAddress() const {
    return eLocalAddress ? eLocalAddress->text().trimmed() : QString();
}

void TInstrumentFrame::startDevice() {
    setEnabledTick(true);
}

void TInstrumentFrame::stopDevice() {
    setEnabledTick(false);
}

void TInstrumentFrame::setEnabledTick(bool aTicked) {
    cbEnabled->setChecked(aTicked);
}

void TInstrumentFrame::setEnabledTickQuietly(bool aTicked) {
    {
        const QSignalBlocker quiet(cbEnabled);
        cbEnabled->setChecked(aTicked);
    }
    TInstrumentFrame::cbEnabledClick();
}

void TInstrumentFrame::cbEnabledClick() {
    pBody->setVisible(cbEnabled->isChecked());
}

void TInstrumentFrame::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    refreshStatus();
}

void TInstrumentFrame::setPicture(const QString& resourcePath) {
    instrumentImage->setSource(resourcePath);
}

void TInstrumentFrame::ScriviMemo(const QString& aMessage, bool aRX, const QByteArray& aBytes,
                                  const QString& aPeerAddress, quint16 aPeerPort) {
    const QDateTime now = TClock::now();
    const QString text = stamped(TClock::timeOfDay(now, '.'), aMessage);
    TTrafficOrigin origin{objectName(), FInstrumentName, aBytes.isNull() ? aMessage.toLatin1() : aBytes,
                          aPeerAddress, aPeerPort};
    origin.onWire = !aBytes.isNull();
    TEventBus::GetDefault().Post(std::make_unique<TMessageNotification>(text, aRX, std::move(origin), now));
}

void TInstrumentFrame::ScriviFault(const QString& aFault, const QByteArray& aBytes,
                                   const QString& aPeerAddress, quint16 aPeerPort) {
    const QDateTime now = TClock::now();
    TTrafficOrigin origin{objectName(), FInstrumentName, aBytes, aPeerAddress, aPeerPort, true};
    // Not null, so the capture does not take the line's text for its bytes.
    if (origin.bytes.isNull()) origin.bytes = QByteArray("");
    TEventBus::GetDefault().Post(std::make_unique<TMessageNotification>(
        stamped(TClock::timeOfDay(now, '.'), aFault), false, std::move(origin), now));
}

void TInstrumentFrame::setAutomationName(const QString& aName, int aNumber) {
    setObjectName(aName);
    fLogName = QStringLiteral("%1 %2").arg(FInstrumentName).arg(aNumber);
    showName(aName);
}

void TInstrumentFrame::setDeviceName(const QString& aName) {
    setObjectName(aName);
    fLogName = QStringLiteral("%1 %2").arg(FInstrumentName, aName);
    showName(aName);
}

void TInstrumentFrame::showName(const QString& aName) {
    // On a narrow panel the instrument's name gives way, so the device's own stays whole.
    const QString own = QStringLiteral("  (%1)").arg(aName);
    const QFontMetrics metrics(lInstrumentName->font());
    // The name ends before the first control beside it, as a port box's caption.
    const QRect line(lInstrumentName->x(), lInstrumentName->y(), width(), metrics.height());
    int end = width();
    for (const QWidget* control : pHeader->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (control != lInstrumentName && !control->isHidden() && control->x() > line.x() &&
            control->geometry().intersects(line))
            end = std::min(end, control->x());
    const int room = end - lInstrumentName->x() - 8 - metrics.horizontalAdvance(own);
    lInstrumentName->setText(metrics.elidedText(FInstrumentName, Qt::ElideRight, std::max(room, 0)) + own);
    lInstrumentName->setToolTip(FInstrumentName + own);
    if (!TAppContext::headless()) lInstrumentName->adjustSize();
}

QString TInstrumentFrame::statusText() const {
    QStringList parts;
    for (const TStatusSource& source : fStatusSources) {
        if (source.shown && !source.shown()) continue;
        const QString text = source.text();
        if (text.isEmpty()) continue;
        // "Alarms: not connected": the state reads on after the channel's name.
        parts << (source.channel.isEmpty()
                      ? text
                      : source.channel + QStringLiteral(": ") + text.at(0).toLower() + text.mid(1));
    }
    return parts.join(QStringLiteral(" \u00b7 "));
}

QString TInstrumentFrame::lastError() const {
    std::lock_guard lock(fErrorLock);
    return fLastError;
}

TInstrumentFrame::TErrors TInstrumentFrame::errors() const {
    std::lock_guard lock(fErrorLock);
    return {fLastError, fErrorCount, fLastErrorMs};
}

int TInstrumentFrame::openConnections() const {
    int count = 0;
    for (const TStatusSource& source : fStatusSources)
        if (source.connections && (!source.shown || source.shown())) count += source.connections();
    return count;
}

void TInstrumentFrame::ScriviLog(const QString& aMessage, bool aRX) {
    QString line = (aRX ? QStringLiteral("RX: ") : QStringLiteral("TX: ")) +
                   TClock::now().toString(QStringLiteral("hh:mm:ss "));
    // In place: the line of a message of megabytes is made once.
    TStringUtils::appendPrintable(line, aMessage);
    TLogManager::scriviLog(line, TLogType::ltTrace, fLogName, QStringLiteral(".\\log\\"), true);
}

void TInstrumentFrame::watch(TTcpServer* aServer) {
    auto text = [server = QPointer<TTcpServer>(aServer)] {
        if (!server || !server->active()) return QStringLiteral("Not listening");
        return listening(server->listeningAddress(), server->listeningPort(), server->connectionCount());
    };
    auto connections = [server = QPointer<TTcpServer>(aServer)] {
        return server && server->active() ? server->connectionCount() : 0;
    };
    fStatusSources.push_back({aServer, text, connections});
}

void TInstrumentFrame::watch(TSocketPort* aPort) {
    aPort->setOnFailure([this](const QString& aText) { reportError(aText); });
    auto text = [port = QPointer<TSocketPort>(aPort)] {
        if (!port) return QStringLiteral("Not connected");
        if (port->serverMode()) {
            if (!port->isOpen()) return QStringLiteral("Not listening");
            return listening(port->boundAddress(), port->listeningPort(), port->isConnected() ? 1 : 0);
        }
        const QString peer = QStringLiteral("%1:%2").arg(port->remoteAddress(), port->remotePort());
        if (port->isConnected()) {
            const QString to = QStringLiteral("Connected to ") + peer;
            if (port->boundAddress().isNull()) return to;
            return to + QStringLiteral(" from ") + port->boundAddress().toString();
        }
        if (port->isOpen()) return QStringLiteral("Connecting to ") + peer;
        return QStringLiteral("Not connected");
    };
    auto connections = [port = QPointer<TSocketPort>(aPort)] { return port && port->isConnected() ? 1 : 0; };
    fStatusSources.push_back({aPort, text, connections});
}

void TInstrumentFrame::watch(std::function<QString()> aSource) {
    fStatusSources.push_back({nullptr, std::move(aSource), {}});
}

void TInstrumentFrame::nameChannel(const TSocketPort* aPort, const QString& aName) {
    for (TStatusSource& source : fStatusSources)
        if (source.component == aPort) source.channel = aName;
}

void TInstrumentFrame::inUseWhile(const QObject* aComponent, std::function<bool()> aShown) {
    for (TStatusSource& source : fStatusSources)
        if (source.component == aComponent) source.shown = aShown;
}

bool TInstrumentFrame::inUse(const QObject* aComponent) const {
    for (const TStatusSource& source : fStatusSources)
        if (source.component == aComponent && source.shown) return source.shown();
    return true;
}

void TInstrumentFrame::reportFor(QObject* aComponent, const QString& aText) {
    for (QObject* holder = aComponent; holder; holder = holder->parent())
        if (auto* panel = qobject_cast<TInstrumentFrame*>(holder)) {
            panel->reportError(aText);
            return;
        }
    TErrorReporter::report(aText);
}

QList<quint16> TInstrumentFrame::defaultPorts() const {
    // Looked for once: a window of many panels asks every panel when one more is loaded.
    if (!fPortSources) {
        TPortSources found;
        for (TTcpServer* server : findChildren<TTcpServer*>()) found.servers << server;
        for (TSocketPort* port : findChildren<TSocketPort*>()) found.socketPorts << port;
        // A panel still being made may not have its listener yet; a client never gets one,
        // and is looked at again, at little cost.
        if (found.servers.isEmpty() && found.socketPorts.isEmpty()) return {};
        found.box = findChild<QLineEdit*>(QStringLiteral("ePort"));
        fPortSources = std::move(found);
    }
    QList<quint16> ports;
    const bool listens =
        std::any_of(fPortSources->servers.begin(), fPortSources->servers.end(),
                    [this](const QPointer<TTcpServer>& server) { return server && inUse(server); }) ||
        std::any_of(fPortSources->socketPorts.begin(), fPortSources->socketPorts.end(),
                    [](const QPointer<TSocketPort>& port) { return port && port->serverMode(); });
    if (!listens) return ports;
    // The port box's text is the port a start takes; the server's own default stands in without one.
    if (const QLineEdit* box = fPortSources->box) {
        const int port = box->text().toInt();
        if (port > 0 && port <= 65535) return {static_cast<quint16>(port)};
    }
    for (const QPointer<TTcpServer>& server : fPortSources->servers)
        if (server && inUse(server) && server->defaultPort() != 0) ports << server->defaultPort();
    return ports;
}

bool TInstrumentFrame::TPortClaim::meets(const TPortClaim& aOther) const {
    // An empty address is every address.
    if (address.isEmpty() || aOther.address.isEmpty()) return true;
    if (parsed.isNull() || aOther.parsed.isNull()) return address == aOther.address;
    return parsed.isEqual(aOther.parsed, QHostAddress::TolerantConversion);
}

void TInstrumentFrame::claimPorts(const QList<quint16>& aPorts, const QString& aAddress) {
    const QString oldKey = addressKey(fClaim.address, fClaim.parsed);
    for (const quint16 port : std::as_const(fClaim.ports)) {
        auto found = panelsByPort().find(port);
        if (found == panelsByPort().end()) continue;
        found->all.removeOne(this);
        auto sameAddress = found->byAddress.find(oldKey);
        if (sameAddress != found->byAddress.end()) {
            sameAddress->removeOne(this);
            if (sameAddress->isEmpty()) found->byAddress.erase(sameAddress);
        }
        if (found->all.isEmpty()) panelsByPort().erase(found);
    }
    fClaim = {aPorts, aAddress, QHostAddress(aAddress)};
    const QString key = addressKey(fClaim.address, fClaim.parsed);
    for (const quint16 port : aPorts) {
        TPortHolders& holders = panelsByPort()[port];
        holders.all.append(this);
        holders.byAddress[key].append(this);
    }
}

QString TInstrumentFrame::sharedPortWarning() const {
    const QString key = addressKey(fClaim.address, fClaim.parsed);
    const auto met = [this](const QList<TInstrumentFrame*>& aPanels) -> const TInstrumentFrame* {
        for (const TInstrumentFrame* other : aPanels)
            if (other != this && fClaim.meets(other->fClaim)) return other;
        return nullptr;
    };
    for (const quint16 port : fClaim.ports) {
        const auto holders = panelsByPort().constFind(port);
        if (holders == panelsByPort().cend()) continue;
        // A panel on every address meets every other; one on an address meets those on
        // every address and those on its own.
        const TInstrumentFrame* other =
            key.isEmpty() ? met(holders->all) : met(holders->byAddress.value(QString()));
        if (!other && !key.isEmpty()) other = met(holders->byAddress.value(key));
        if (other)
            // The other panel's port now, named as the device list names it.
            return QStringLiteral("Warning: port %1 is also the port of %2 (%3)")
                .arg(port)
                .arg(other->objectName(), other->InstrumentName());
    }
    return {};
}

void TInstrumentFrame::recheckSharedPorts() {
    const QList<quint16> before = fClaim.ports;
    claimPorts(defaultPorts(), localAddress());
    setStatusWarning(sharedPortWarning());
    recheckWarned(before + fClaim.ports);
}

void TInstrumentFrame::recheckWarned(const QList<quint16>& aPorts) {
    const QList<TInstrumentFrame*> warned = warnedPanels().values();
    for (TInstrumentFrame* other : warned)
        if (other != this && warnedPanels().contains(other))
            for (const quint16 port : aPorts)
                if (other->fClaim.ports.contains(port)) {
                    other->setStatusWarning(other->sharedPortWarning());
                    break;
                }
}

void TInstrumentFrame::setStatusWarning(const QString& aWarning) {
    fStatusWarning = aWarning;
    if (aWarning.isEmpty())
        warnedPanels().remove(this);
    else
        warnedPanels().insert(this);
    refreshStatus();
}

void TInstrumentFrame::reportError(const QString& aText) {
    noteError(aText);
    TErrorReporter::report(FInstrumentName + QStringLiteral(": ") + aText);
}

void TInstrumentFrame::noteError(const QString& aText) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    std::lock_guard lock(fErrorLock);
    fLastError = aText;
    ++fErrorCount;
    fLastErrorMs = now;
}

void TInstrumentFrame::runGuarded(const std::function<void()>& aHandler) {
    try {
        aHandler();
    } catch (...) {
        reportError(TErrorReporter::currentExceptionText());
    }
    refreshStatus();
}

void TInstrumentFrame::refreshStatus() {
    QStringList parts;
    if (const QString state = statusText(); !state.isEmpty()) parts << state;
    if (!fStatusWarning.isEmpty()) parts << fStatusWarning;
    {
        std::lock_guard lock(fErrorLock);
        if (!fLastError.isEmpty()) parts << QStringLiteral("Last error: ") + fLastError;
    }
    const QString text = parts.join(QStringLiteral(" \u00b7 "));
    if (lConnection->text() != text) {
        lConnection->setText(text);
        lConnection->setToolTip(text);
    }
}

QSize TInstrumentFrame::wholeSize() const {
    // What the body's layout needs, counted even while Enable is unticked.
    const QSize body = pBody->minimumSizeHint();
    const QSize faults = fFaults ? fFaults->sizeHint() : QSize(0, 0);
    // The rest is what the panel stacks around the body, a simulator's own strips included.
    const int shownBody = pBody->isVisibleTo(pMain) ? pBody->minimumSizeHint().height() : 0;
    const int rest = pMain->layout()->minimumSize().height() - shownBody;
    return {std::max({width(), body.width() + 2 * frameWidth(), faults.width()}),
            rest + std::max(body.height(), 0) + 2 * frameWidth()};
}

bool TInstrumentFrame::makeFaultControls() {
    return fFaults && fFaults->makeControls();
}

TFaultsBox* TInstrumentFrame::faults(bool aHl7) {
    if (!fFaults) {
        fFaults = new TFaultsBox(pMain);
        auto* layout = static_cast<QVBoxLayout*>(pMain->layout());
        layout->insertWidget(layout->indexOf(pBody) + 1, fFaults);
    }
    if (aHl7) fFaults->showHl7();
    return fFaults;
}
