#include "window/main_form.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "core/instrument_frame.h"
#include "core/message_notification.h"
#include "core/panel_catalog.h"
#include "core/string_utils.h"
#include "core/ui_backlog.h"
#include "core/user_settings.h"
#include "core/widgets.h"
#include "platform/app_context.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/error_reporter.h"
#include "platform/event_bus.h"
#include "platform/post.h"
#include "window/control_index.h"
#include "window/device_list.h"
#include "window/panel_names.h"
#include "window/panel_tabs.h"
#include "window/preselection.h"
#include "window/traffic_view.h"
#include "window/window_layout.h"

namespace {

const char* const kCaption = "Tessaly 1.0.23 - VANTRIX - by the Tessaly team";
// How long the traffic pane lets lines gather before it shows them.
const int kTrafficBatchMs = 100;
// The most lines the pane takes in one go.
const qsizetype kTrafficSlice = 5000;
// Past this much waiting, lines the UI thread posts itself (its client ports read there) go
// into the pane at once: no backlog wait holds the UI thread back, and a queued flush waits
// behind its reads while the queue grows to the pane's own size beside the pane.
const qint64 kUiThreadQueueBytes = 8 * 1024 * 1024;

QFrame* newPanel(QWidget* parent, const char* name, int height) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    if (height > 0) panel->setFixedHeight(height);
    return panel;
}

}  // namespace

TMainForm::TMainForm(const TPanelCatalog& aCatalog, QWidget* parent)
    : TMainForm([&aCatalog](const QString& aName, QWidget* aParent,
                            QObject* AOwner) { return aCatalog.newPanel(aName, aParent, AOwner); },
                parent) {
    fCatalog = &aCatalog;
}

TMainForm::TMainForm(FrameSource frameSource, QWidget* parent)
    : QWidget(parent), fFrameSource(std::move(frameSource)) {
    setObjectName("MainForm");
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(993, 728);
    buildControls();
}

TMainForm::~TMainForm() {
    TEventBus::GetDefault().UnregisterSubscriber(this);
}

QStringList TMainForm::instrumentNames() {
    return {"BD Alaris Infusion Pump",
            "QualcommLife Capsule Smartlinx",
            "Mindray eGateway Alarm Channel",
            "Tetronik Oscar",
            "Medical ArticSun 5000",
            "Cozy Baby",
            "NK Pager Gateway",
            "Dedalus Ormaweb",
            "Axis",
            "WebAlarm",
            "GE Carescape B650",
            "eGateway7",
            "Exprivia",
            "Terumo",
            "BioLight",
            "Hamilton",
            "Maquet",
            "GE Apex Pro",
            "Fresenius",
            "NSeries",
            "AgiliaLink",
            "VSSeries",
            "Giraffe",
            "BBraun",
            "Recorder",
            "Replay"};
}

void TMainForm::buildControls() {
    auto* formLayout = new QVBoxLayout(this);
    formLayout->setContentsMargins(0, 0, 0, 0);
    pMain = newPanel(this, "pMain", 0);
    formLayout->addWidget(pMain);
    auto* mainLayout = new QVBoxLayout(pMain);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);

    pPalette = newPanel(pMain, "pPalette", 40);
    lChooseInstrument = named(new QLabel(QStringLiteral("Select the instrument you want to load"), pPalette),
                              "lChooseInstrument");
    lChooseInstrument->move(16, 8);
    lChooseInstrument->setFixedHeight(25);
    lChooseInstrument->adjustSize();
    cbInstrumentList = named(new QComboBox(pPalette), "cbInstrumentList");
    cbInstrumentList->setEditable(true);
    cbInstrumentList->setInsertPolicy(QComboBox::NoInsert);
    cbInstrumentList->addItems(instrumentNames());
    cbInstrumentList->setCurrentIndex(-1);
    // Where the label's font runs wider than Tahoma, the list moves right rather than cover it.
    const int listLeft = std::max(208, lChooseInstrument->geometry().right() + 8);
    cbInstrumentList->setGeometry(listLeft, 8, 225, 25);
    bLoadInstrument = named(new QPushButton(QStringLiteral("Load"), pPalette), "bLoadInstrument");
    bLoadInstrument->setGeometry(listLeft + 256, 8, 75, 25);
    // The header has no band of its own: the room goes to the panels.
    lHeader = named(new QLabel(pPalette), "lHeader");
    QFont headerFont(QStringLiteral("Tahoma"), 10);
    headerFont.setBold(true);
    lHeader->setFont(headerFont);
    lHeader->setGeometry(bLoadInstrument->geometry().right() + 24, 8, 120, 25);
    connect(bLoadInstrument, &QPushButton::clicked, this,
            TErrorReporter::guard([this] { bLoadInstrumentClick(); }));
    mainLayout->addWidget(pPalette);

    buildInstrumentArea();

    pBottom = newPanel(pMain, "pBottom", 33);
    auto* bottomLayout = new QHBoxLayout(pBottom);
    bottomLayout->setContentsMargins(4, 4, 4, 4);
    bottomLayout->addStretch();
    CloseButton = named(new QPushButton(QStringLiteral("Close"), pBottom), "CloseButton");
    CloseButton->setFixedWidth(75);
    connect(CloseButton, &QPushButton::clicked, this, TErrorReporter::guard([this] { CloseButtonClick(); }));
    bottomLayout->addWidget(CloseButton);
    mainLayout->addWidget(pBottom);
}

void TMainForm::buildInstrumentArea() {
    auto* mainLayout = static_cast<QVBoxLayout*>(pMain->layout());
    pArea = named(new QWidget, "pArea");
    auto* outerLayout = new QVBoxLayout(pArea);
    outerLayout->setContentsMargins(0, 0, 0, 0);
    outerLayout->setSpacing(0);
    tbPanels = named(new TPanelTabs(pArea), "tbPanels");
    tbPanels->setDrawBase(false);
    tbPanels->setExpanding(false);
    tbPanels->setUsesScrollButtons(true);
    tbPanels->hide();
    connect(tbPanels, &QTabBar::tabBarClicked, this, [this](int index) { showPanel(index); });
    outerLayout->addWidget(tbPanels);

    // The one scroller of the instrument area; it scrolls only what does not fit.
    sbInstrumentArea = named(new QScrollArea, "sbInstrumentArea");
    sbInstrumentArea->setWidgetResizable(true);
    auto* area = new QWidget;
    auto* areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    lLoadMessage = named(new QLabel(area), "lLoadMessage");
    lLoadMessage->setContentsMargins(16, 6, 16, 6);
    lLoadMessage->hide();
    areaLayout->addWidget(lLoadMessage);
    bReplayRecording =
        named(new QPushButton(QStringLiteral("Replay a recording\u2026"), area), "bReplayRecording");
    bReplayRecording->hide();
    connect(bReplayRecording, &QPushButton::clicked, this,
            [this] { TErrorReporter::run([this] { bReplayRecordingClick(); }); });
    areaLayout->addWidget(bReplayRecording, 0, Qt::AlignLeft);
    pInstrumentList = named(new QWidget(area), "pInstrumentList");
    auto* rowLayout = new QHBoxLayout(pInstrumentList);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(TWindowLayout::kSpacing);
    rowLayout->addStretch();
    areaLayout->addWidget(pInstrumentList, 1);
    sbInstrumentArea->setWidget(area);
    // A panel that grows, as when its Faults open, may change what fits; so may the area
    // showing again after an inventory load.
    area->installEventFilter(this);
    pArea->installEventFilter(this);
    outerLayout->addWidget(sbInstrumentArea, 1);

    Memo1 = new TTrafficView;
    QSettings settings = TUserSettings::open();
    Memo1->model().setCapacity(
        int(TUserSettings::bound(settings, "Traffic/MaxLines", TTrafficModel::kDefaultCapacity)));
    Memo1->model().setMaxBytes(
        TUserSettings::bound(settings, "Traffic/MaxBytes", TTrafficModel::kDefaultMaxBytes));
    fPendingLimit = Memo1->model().capacity();
    fPendingMaxBytes = Memo1->model().maxBytes();

    // The device list stands beside the instrument area; it shows once two devices are loaded.
    spDevices = named(new QSplitter(Qt::Horizontal), "spDevices");
    auto* devices = new TDeviceList([this] { return panels(); });
    connect(devices, &TDeviceList::panelChosen, this, [this](TInstrumentFrame* aPanel) {
        showPanel(tbPanels->indexOf(aPanel));
        Memo1->showDevice(aPanel->objectName(), aPanel->InstrumentName());
    });
    connect(devices, &TDeviceList::selectionCleared, this, [this] { Memo1->showDevice({}); });
    Memo1->setAddressOf([this](const QString& aDevice) {
        const TInstrumentFrame* panel = TControlIndex::of(*this).panel(aDevice);
        return panel ? TDeviceRow::of(*panel).address : QString();
    });
    spDevices->addWidget(devices);
    spDevices->addWidget(pArea);
    spDevices->setStretchFactor(1, 1);
    spDevices->setChildrenCollapsible(false);
    spTraffic = named(new QSplitter(Qt::Vertical, pMain), "spTraffic");
    spTraffic->addWidget(spDevices);
    spTraffic->addWidget(Memo1);
    spTraffic->setStretchFactor(0, 1);
    spTraffic->setStretchFactor(1, 0);
    spTraffic->setChildrenCollapsible(false);
    connect(spTraffic, &QSplitter::splitterMoved, this, [this] { rememberTrafficShare(); });
    mainLayout->addWidget(spTraffic, 1);
}

void TMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (fShown) return;
    fShown = true;
    QSettings settings = TUserSettings::open();
    fTrafficShare[0] = settings.value("Window/TrafficHeight", 0).toInt();
    fTrafficShare[1] = settings.value("Window/TrafficWidth", 0).toInt();
    const QScreen* screen = this->screen();
    if (!restoreGeometry(settings.value("Window/Geometry").toByteArray()) && screen) {
        // Without a window manager to maximize it, the window still takes the free area.
        setGeometry(screen->availableGeometry());
        setWindowState(windowState() | Qt::WindowMaximized);
    } else if (!isMaximized()) {
        // A geometry saved on a larger screen shrinks onto this one.
        placeFrame(frameGeometry());
    }
    TErrorReporter::run([this] { LoadInstrumentTester(); });
    scheduleArrange();
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    scheduleArrange();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    // The area also narrows when the device list shows beside it.
    const QEvent::Type type = event->type();
    if (type == QEvent::Show && watched == pArea) tbPanels->addWaitingTabs();
    if (type == QEvent::LayoutRequest || type == QEvent::Show || (type == QEvent::Resize && watched == pArea))
        scheduleArrange();
    return QWidget::eventFilter(watched, event);
}

void TMainForm::LoadInstrumentTester() {
    setWindowTitle(QLatin1String(kCaption));
    lHeader->setText(QStringLiteral("Tessaly"));

    const QString device = TPreselection::deviceText(TAppContext::argument(1), TAppContext::executablePath());
    const int index = TPreselection::entryIndex(device, instrumentNames());
    if (index < 0) return;
    pPalette->hide();
    cbInstrumentList->setCurrentIndex(index);
    bLoadInstrumentClick();
}

void TMainForm::bLoadInstrumentClick() {
    // The text decides, however it got there: picked, typed in any case, or set by the automation.
    const int index =
        cbInstrumentList->findText(TStringUtils::trim(cbInstrumentList->currentText()), Qt::MatchFixedString);
    if (index < 0) {
        TDialogs::current().showMessage(QStringLiteral("Select an instrument"));
        return;
    }
    cbInstrumentList->setCurrentIndex(index);
    if (LoadInstrumentFrame(cbInstrumentList->itemText(index))) subscribe();
}

bool TMainForm::LoadInstrumentFrame(const QString& aName) {
    TInstrumentFrame* frame = fFrameSource(aName, pInstrumentList, this);
    if (!frame) {
        lLoadMessage->setText(
            QStringLiteral("\"%1\" has no simulator in this version of Tessaly.").arg(aName));
        lLoadMessage->show();
        fReplayFamily = aName;
        bReplayRecording->setVisible(fCatalog && fCatalog->replays(aName));
        return false;
    }
    addPanel(frame);
    return true;
}

void TMainForm::bReplayRecordingClick() {
    if (!fCatalog) return;
    addPanel(fCatalog->newReplay(fReplayFamily, pInstrumentList, this));
    subscribe();
}

void TMainForm::addPanel(TInstrumentFrame* aFrame) {
    lLoadMessage->hide();
    bReplayRecording->hide();
    TControlIndex& index = TControlIndex::of(*this);
    TPanelNames::number(*aFrame, [&index, aFrame](const QString& name) {
        const TInstrumentFrame* holder = index.panel(name);
        return holder && holder != aFrame;
    });
    index.addPanel(aFrame);
    // Panels loaded in a batch, behind the hidden area, stay hidden, never made visible:
    // once the area shows, the arrangement shows the ones it wants. Headless, panels are
    // never shown, laid out or given tabs: nobody would see them.
    aFrame->setVisible(!pArea->isHidden() && !TAppContext::headless());
    aFrame->recheckSharedPorts();
    tbPanels->addPanel(aFrame);
    if (!isVisible() || TAppContext::headless()) return;
    fitPanel(aFrame);
    // Many panels loaded in one go are arranged, and the newest brought into view, once.
    fShowNewest = true;
    scheduleArrange();
}

void TMainForm::showPanel(int aIndex) {
    TInstrumentFrame* frame = tbPanels->panelAt(aIndex);
    if (!frame) return;
    tbPanels->setCurrentIndex(aIndex);
    if (fTabbed)
        for (TInstrumentFrame* panel : panels()) panel->setVisible(panel == frame);
    pInstrumentList->layout()->activate();
    sbInstrumentArea->horizontalScrollBar()->setValue(frame->x());
}

void TMainForm::scheduleArrange() {
    if (fArrangeQueued || !isVisible()) return;
    fArrangeQueued = true;
    QMetaObject::invokeMethod(
        this, [this] { arrangePanels(); }, Qt::QueuedConnection);
}

void TMainForm::arrangePanels() {
    fArrangeQueued = false;
    if (!isVisible() || !pArea->isVisible() || TAppContext::headless()) return;
    const QList<TInstrumentFrame*> all = panels();
    QList<QSize> sizes;
    for (const TInstrumentFrame* panel : all) sizes << panel->wholeSize();
    const int frame = 2 * sbInstrumentArea->frameWidth();
    const QWidget* devices = spDevices->widget(0);
    const int deviceList = devices->isVisible() ? devices->width() + spDevices->handleWidth() : 0;
    const QSize chrome(frame + deviceList + sbInstrumentArea->verticalScrollBar()->sizeHint().width(),
                       frame + (all.size() > 1 ? tbPanels->sizeHint().height() : 0));
    const TWindowLayout::TPlan plan =
        TWindowLayout::plan(spTraffic->size(), sizes, chrome, trafficMinHeight());
    // The area is no wider than its panels, so its scroll bar stands at the panel's edge
    // rather than across an empty stretch.
    sbInstrumentArea->setMaximumWidth(all.isEmpty() ? QWIDGETSIZE_MAX
                                                    : TWindowLayout::contentWidth(sizes, plan.tabs) +
                                                          chrome.width() - deviceList);
    const Qt::Orientation orientation = plan.beside ? Qt::Horizontal : Qt::Vertical;
    if (spTraffic->orientation() != orientation) spTraffic->setOrientation(orientation);
    fTabbed = plan.tabs;
    const int current = tbPanels->currentIndex();
    for (int i = 0; i < all.size(); ++i) all[i]->setVisible(!fTabbed || i == current || current < 0);
    // The handle between the two takes its share: without it, the area would come short by it.
    const int total = (plan.beside ? spTraffic->width() : spTraffic->height()) - spTraffic->handleWidth();
    const int chosen = fTrafficShare[plan.beside ? 1 : 0];
    const int traffic = chosen > 0 ? std::min(chosen, total / 4 * 3) : total - plan.area;
    const QList<int> sizesWanted{total - traffic, traffic};
    if (spTraffic->sizes() != sizesWanted) spTraffic->setSizes(sizesWanted);
    if (std::exchange(fShowNewest, false)) showPanel(tbPanels->currentIndex());
}

int TMainForm::trafficMinHeight() const {
    const auto* table = Memo1->findChild<QTableView*>();
    const int rows = 15 * (table ? table->verticalHeader()->defaultSectionSize() : fontMetrics().height());
    // The pane's own bars, headers and borders, as it is laid out now.
    const int chrome = table && Memo1->height() > table->viewport()->height()
                           ? Memo1->height() - table->viewport()->height()
                           : 4 * fontMetrics().height();
    return rows + chrome;
}

void TMainForm::rememberTrafficShare() {
    fTrafficShare[spTraffic->orientation() == Qt::Horizontal ? 1 : 0] = spTraffic->sizes().value(1);
}

void TMainForm::fitPanel(const TInstrumentFrame* aFrame) {
    const QScreen* screen = this->screen();
    if (!screen || isMaximized() || isFullScreen()) return;
    const QSize whole = aFrame->wholeSize();
    const QSize area = sbInstrumentArea->viewport()->size();
    const QSize scrollBars(sbInstrumentArea->verticalScrollBar()->sizeHint().width(),
                           sbInstrumentArea->horizontalScrollBar()->sizeHint().height());
    const QSize missing = (whole + scrollBars - area).expandedTo(QSize(0, 0));
    if (missing.width() == 0 && missing.height() == 0) return;
    // Grown as far as the screen allows, never past it: what is left the area scrolls.
    placeFrame(QRect(frameGeometry().topLeft(), frameGeometry().size() + missing));
}

void TMainForm::placeFrame(QRect aFrame) {
    const QScreen* screen = this->screen();
    if (!screen) return;
    const QRect frame = frameGeometry();
    const QRect wanted = TWindowLayout::fitted(aFrame, screen->availableGeometry());
    setGeometry(geometry().adjusted(wanted.left() - frame.left(), wanted.top() - frame.top(),
                                    wanted.right() - frame.right(), wanted.bottom() - frame.bottom()));
}

void TMainForm::closeEvent(QCloseEvent* event) {
    QSettings settings = TUserSettings::open();
    settings.setValue("Window/Geometry", saveGeometry());
    settings.setValue("Window/TrafficHeight", fTrafficShare[0]);
    settings.setValue("Window/TrafficWidth", fTrafficShare[1]);
    QWidget::closeEvent(event);
}

void TMainForm::subscribe() {
    if (fSubscribed) return;
    TEventBus::GetDefault().RegisterSubscriber(
        this, {TEventBus::on<TMessageNotification>([this](std::unique_ptr<TMessageNotification> event) {
            OnMessageNotification(std::move(event));
        })});
    fSubscribed = true;
}

void TMainForm::OnMessageNotification(std::unique_ptr<TMessageNotification> aMessageEvent) {
    // Only the time is taken here: the bus holds its lock while it delivers, so the
    // rendering waits for the UI thread rather than hold up the other connections.
    TTrafficEntry entry =
        TTrafficModel::entryOf(TClock::timeOfDay(aMessageEvent->Time(), ':'), aMessageEvent->Instrument(),
                               aMessageEvent->RX(), aMessageEvent->Text(), aMessageEvent->Origin());
    aMessageEvent.reset();
    const qint64 bytes = TTrafficModel::weight(entry);
    TBacklogTicket ticket(1, bytes);
    bool first;
    bool full;
    {
        std::lock_guard lock(fTrafficLock);
        first = fPending.empty();
        fPending.emplace_back(std::move(entry), std::move(ticket));
        fPendingBytes += bytes;
        full = fPendingBytes > kUiThreadQueueBytes;
        // While the UI thread is busy, the queue keeps no more than the pane would.
        while (fPending.size() > 1 &&
               (qsizetype(fPending.size()) > fPendingLimit || fPendingBytes > fPendingMaxBytes)) {
            fPendingBytes -= TTrafficModel::weight(fPending.front().first);
            fPending.pop_front();
            ++fPendingDropped;
        }
    }
    // One queued flush per batch: a flood of notifications costs one repaint, not one each.
    if (first) scheduleFlush();
    if (full && QThread::currentThread() == thread()) flushTraffic();
}

qint64 TMainForm::droppedTrafficLines() {
    std::lock_guard lock(fTrafficLock);
    return fPendingDropped + Memo1->model().dropped();
}

void TMainForm::scheduleFlush() {
    // The batch gathers for a short while: the pane repaints a few times a second
    // however many messages come, and laying out its rows is what costs.
    TPost::to(this, [this] { QTimer::singleShot(kTrafficBatchMs, this, [this] { flushTraffic(); }); });
}

void TMainForm::flushTraffic() {
    std::deque<std::pair<TTrafficEntry, TBacklogTicket>> taken;
    bool more;
    {
        std::lock_guard lock(fTrafficLock);
        // A slice at a time, so a flood never holds the UI thread for long.
        const auto end = fPending.begin() + std::min<qsizetype>(kTrafficSlice, qsizetype(fPending.size()));
        std::move(fPending.begin(), end, std::back_inserter(taken));
        fPending.erase(fPending.begin(), end);
        for (const auto& [entry, ticket] : taken) fPendingBytes -= TTrafficModel::weight(entry);
        more = !fPending.empty();
    }
    if (more)
        QMetaObject::invokeMethod(
            this, [this] { flushTraffic(); }, Qt::QueuedConnection);
    if (taken.empty()) return;
    QList<TTrafficEntry> entries;
    entries.reserve(qsizetype(taken.size()));
    for (auto& [entry, ticket] : taken) entries << std::move(entry);
    Memo1->append(std::move(entries));
}

void TMainForm::CloseButtonClick() {
    close();
}

QList<TInstrumentFrame*> TMainForm::panels() const {
    return pInstrumentList->findChildren<TInstrumentFrame*>(QString(), Qt::FindDirectChildrenOnly);
}

TInstrumentFrame* TMainForm::newestPanel() const {
    return tbPanels->newestPanel();
}
