/*
 * Builds the main window: a header, a palette that picks and loads an instrument simulator, a tab
 * bar, a device list beside a horizontal row of loaded panels, a traffic pane below and a close
 * button. A panel comes from the palette or from the preselected argument through the frame
 * source; each new one is numbered, checked for default ports that other panels share, given a tab
 * and may enlarge the window. Message notifications arrive from the event bus, are queued under
 * fTrafficLock within the pane's line and byte bounds, and reach the pane in timed, sliced batches
 * on the UI thread. Geometry and splitter state are restored on the first show and saved on close,
 * in the same settings file that holds the memory bounds.
 */
#include "app/main_form.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/capture_writer.h"
#include "app/device_list.h"
#include "app/frame_factory.h"
#include "app/panel_names.h"
#include "app/preselection.h"
#include "app/traffic_journal.h"
#include "app/traffic_view.h"
#include "core/event_list.h"
#include "core/instrument_frame.h"
#include "core/message_notification.h"
#include "core/string_utils.h"
#include "core/ui_backlog.h"
#include "core/widgets.h"
#include "platform/app_context.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/error_reporter.h"
#include "platform/event_bus.h"
#include "platform/tcp_connection.h"

namespace {

const char* const kCaption = "Tessaly 1.0.23 - VANTRIX - by the Tessaly team";
// Starting height of the traffic pane in the vertical splitter; the instrument area takes the
// rest.
const int kTrafficHeight = 200;
// How long the traffic pane lets lines gather before it shows them.
const int kTrafficBatchMs = 100;
// The most lines the pane takes in one go.
const qsizetype kTrafficSlice = 5000;

// A per-user INI file; window state and every memory bound are read from and written to it.
QSettings windowSettings() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tessaly"),
                     QStringLiteral("Tessaly"));
}

// A missing key is written with its default first, so after one run the file lists every bound for
// the user to edit; the value comes back as a 64-bit integer.
qint64 setting(QSettings& aSettings, const char* aKey, qint64 aDefault) {
    if (!aSettings.contains(aKey)) aSettings.setValue(aKey, aDefault);
    return aSettings.value(aKey).toLongLong();
}

// Every store's bounds, in lines and in bytes, and the bound on work queued for the UI thread.
void applyMemorySettings(QSettings& aSettings) {
    // Line counts are narrowed to int for the list; byte bounds stay 64-bit.
    TEventList::setDefaultCapacity(int(setting(aSettings, "Lists/MaxLines", TEventList::kDefaultCapacity)));
    TEventList::setDefaultMaxBytes(setting(aSettings, "Lists/MaxBytes", TEventList::kDefaultMaxBytes));
    TUiBacklog::setBounds(setting(aSettings, "Backlog/MaxEvents", TUiBacklog::kDefaultMaxEvents),
                          setting(aSettings, "Backlog/MaxBytes", TUiBacklog::kDefaultMaxBytes));
    TTcpConnection::setReadLimit(
        setting(aSettings, "Connections/MaxMessageBytes", TTcpConnection::kReadLimit));
    TTrafficJournal::setMaxBytes(setting(aSettings, "Journal/MaxBytes", TTrafficJournal::kKeptBytes));
    TCaptureWriter::setDefaultMaxQueuedBytes(
        setting(aSettings, "Capture/MaxQueuedBytes", TCaptureWriter::kDefaultMaxQueuedBytes));
}

QFrame* newPanel(QWidget* parent, const char* name, int height) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    // A height of 0 leaves the panel free to size, as pMain is.
    if (height > 0) panel->setFixedHeight(height);
    return panel;
}

}  // namespace

// The default frame source; the other constructor takes any source, such as a catalog.
TMainForm::TMainForm(QWidget* parent) : TMainForm(&TFrameFactory::NewInstrumentFrame, parent) {}

TMainForm::TMainForm(FrameSource frameSource, QWidget* parent)
    : QWidget(parent), fFrameSource(std::move(frameSource)) {
    setObjectName("MainForm");
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(993, 728);
    // All children are built here, so the form is complete before it is shown.
    buildControls();
}

TMainForm::~TMainForm() {
    TEventBus::GetDefault().UnregisterSubscriber(this);
}

// The combo box is filled from this list, so an index entryIndex returns into it selects the same
// entry in the box.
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
            "BBraun"};
}

void TMainForm::buildControls() {
    auto* formLayout = new QVBoxLayout(this);
    formLayout->setContentsMargins(0, 0, 0, 0);
    pMain = newPanel(this, "pMain", 0);
    formLayout->addWidget(pMain);
    auto* mainLayout = new QVBoxLayout(pMain);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);

    pTop = newPanel(pMain, "pTop", 48);
    pTop->setFrameShape(QFrame::StyledPanel);
    lHeader = named(new QLabel(pTop), "lHeader");
    QFont headerFont(QStringLiteral("Tahoma"), 10);
    headerFont.setBold(true);
    lHeader->setFont(headerFont);
    lHeader->move(16, 13);
    mainLayout->addWidget(pTop);

    pPalette = newPanel(pMain, "pPalette", 76);
    lChooseInstrument = named(new QLabel(QStringLiteral("Select the instrument you want to load"), pPalette),
                              "lChooseInstrument");
    lChooseInstrument->move(16, 24);
    lChooseInstrument->setFixedHeight(25);
    lChooseInstrument->adjustSize();
    cbInstrumentList = named(new QComboBox(pPalette), "cbInstrumentList");
    // Editable so a name can be typed; NoInsert keeps typed text from becoming a new entry.
    cbInstrumentList->setEditable(true);
    cbInstrumentList->setInsertPolicy(QComboBox::NoInsert);
    cbInstrumentList->addItems(instrumentNames());
    // Nothing is chosen at first, so Load without a choice shows "Select an instrument".
    cbInstrumentList->setCurrentIndex(-1);
    // Where the label's font runs wider than Tahoma, the list moves right rather than cover it.
    const int listLeft = std::max(208, lChooseInstrument->geometry().right() + 8);
    cbInstrumentList->setGeometry(listLeft, 24, 225, 25);
    bLoadInstrument = named(new QPushButton(QStringLiteral("Load"), pPalette), "bLoadInstrument");
    bLoadInstrument->setGeometry(listLeft + 256, 24, 75, 25);
    connect(bLoadInstrument, &QPushButton::clicked, this,
            TErrorReporter::guard([this] { bLoadInstrumentClick(); }));
    mainLayout->addWidget(pPalette);

    // Goes between the palette and the bottom panel, because the layout takes widgets in the order
    // added.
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
    // The static_cast relies on buildControls having given pMain a QVBoxLayout before this call.
    auto* mainLayout = static_cast<QVBoxLayout*>(pMain->layout());
    tbPanels = named(new QTabBar(pMain), "tbPanels");
    tbPanels->setDrawBase(false);
    tbPanels->setExpanding(false);
    // Hidden until a second panel is loaded.
    tbPanels->hide();
    connect(tbPanels, &QTabBar::tabBarClicked, this, [this](int index) { showPanel(index); });
    mainLayout->addWidget(tbPanels);

    // The panels stand in a row inside the one scroll area of the window, so any
    // number of them fits and each shows whole.
    sbInstrumentArea = named(new QScrollArea, "sbInstrumentArea");
    sbInstrumentArea->setWidgetResizable(true);
    auto* area = new QWidget;
    auto* areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    lLoadMessage = named(new QLabel(area), "lLoadMessage");
    lLoadMessage->setContentsMargins(16, 6, 16, 6);
    lLoadMessage->hide();
    areaLayout->addWidget(lLoadMessage);
    pInstrumentList = named(new QWidget(area), "pInstrumentList");
    auto* rowLayout = new QHBoxLayout(pInstrumentList);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(2);
    rowLayout->addStretch();
    areaLayout->addWidget(pInstrumentList, 1);
    sbInstrumentArea->setWidget(area);

    Memo1 = new TTrafficView;
    QSettings settings = windowSettings();
    // The traffic pane's own bounds come from the settings before the other stores'.
    Memo1->model().setCapacity(int(setting(settings, "Traffic/MaxLines", TTrafficModel::kDefaultCapacity)));
    Memo1->model().setMaxBytes(setting(settings, "Traffic/MaxBytes", TTrafficModel::kDefaultMaxBytes));
    // Copied so the queue filled on other threads never holds more lines or bytes than the pane
    // would keep.
    fPendingLimit = Memo1->model().capacity();
    fPendingMaxBytes = Memo1->model().maxBytes();
    applyMemorySettings(settings);

    // The device list stands beside the instrument area; it shows once two devices are loaded.
    auto* spDevices = named(new QSplitter(Qt::Horizontal), "spDevices");
    // The list asks for the panels through the lambda each time, so it sees panels added and taken
    // back.
    spDevices->addWidget(new TDeviceList([this] { return panels(); }));
    spDevices->addWidget(sbInstrumentArea);
    spDevices->setStretchFactor(1, 1);
    spDevices->setChildrenCollapsible(false);
    spTraffic = named(new QSplitter(Qt::Vertical, pMain), "spTraffic");
    spTraffic->addWidget(spDevices);
    spTraffic->addWidget(Memo1);
    spTraffic->setStretchFactor(0, 1);
    spTraffic->setStretchFactor(1, 0);
    spTraffic->setChildrenCollapsible(false);
    // The constructor resized the form to 728 high before this runs, so the sizes are 528 and 200.
    spTraffic->setSizes({height() - kTrafficHeight, kTrafficHeight});
    mainLayout->addWidget(spTraffic, 1);
}

void TMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show restores the window and loads a preselected instrument; later shows do
    // nothing more.
    if (fShown) return;
    fShown = true;
    QSettings settings = windowSettings();
    // Without saved geometry, or when it cannot be restored, the window is centred on the primary
    // screen.
    if (!restoreGeometry(settings.value("Window/Geometry").toByteArray()))
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    spTraffic->restoreState(settings.value("Window/Splitter").toByteArray());
    TErrorReporter::run([this] { LoadInstrumentTester(); });
}

void TMainForm::LoadInstrumentTester() {
    setWindowTitle(QLatin1String(kCaption));
    lHeader->setText(QStringLiteral("Tessaly"));
    lHeader->adjustSize();

    // The device comes from the first argument and the executable path; an index below zero leaves
    // the palette for the user.
    const QString device = TPreselection::deviceText(TAppContext::argument(1), TAppContext::executablePath());
    const int index = TPreselection::entryIndex(device, instrumentNames());
    if (index < 0) return;
    // A preselected device hides the palette and loads as if Load had been clicked.
    pPalette->hide();
    cbInstrumentList->setCurrentIndex(index);
    bLoadInstrumentClick();
}

void TMainForm::bLoadInstrumentClick() {
    if (cbInstrumentList->currentIndex() < 0) {
        TDialogs::current().showMessage(QStringLiteral("Select an instrument"));
        return;
    }
    // The bus subscription starts only once a panel has loaded; subscribe ignores later calls.
    if (LoadInstrumentFrame(TStringUtils::trim(cbInstrumentList->currentText()))) subscribe();
}

bool TMainForm::LoadInstrumentFrame(const QString& aName) {
    TInstrumentFrame* frame = fFrameSource(aName, pInstrumentList, this);
    // A null frame means the name has no simulator; the message shows and nothing is added.
    if (!frame) {
        lLoadMessage->setText(
            QStringLiteral("\"%1\" has no simulator in this version of Tessaly.").arg(aName));
        lLoadMessage->show();
        return false;
    }
    lLoadMessage->hide();
    // The frame is already a child of pInstrumentList, so panels() includes it when it is
    // numbered.
    TPanelNames::number(*frame, panels());
    frame->show();
    addPanel(frame);
    return true;
}

void TMainForm::addPanel(TInstrumentFrame* aFrame) {
    warnAboutSharedPorts(aFrame);
    tbPanels->addTab(aFrame->InstrumentName());
    // The tab holds its frame, so a panel is found by pointer, not by an index that shifts when
    // tabs go.
    tbPanels->setTabData(tbPanels->count() - 1, QVariant::fromValue(static_cast<QObject*>(aFrame)));
    tbPanels->setCurrentIndex(tbPanels->count() - 1);
    // The tab bar shows only with two or more panels.
    tbPanels->setVisible(tbPanels->count() > 1);
    // A panel taken back (an inventory that failed) takes its tab with it.
    connect(aFrame, &QObject::destroyed, tbPanels, [this, aFrame] {
        // Walks backwards so removing a tab does not skip the next one.
        for (int i = tbPanels->count() - 1; i >= 0; --i)
            if (tbPanels->tabData(i).value<QObject*>() == aFrame) tbPanels->removeTab(i);
        tbPanels->setVisible(tbPanels->count() > 1);
    });
    fitPanel(aFrame);
    // Once the row has its new width, bring the new panel into view.
    const int index = tbPanels->count() - 1;
    // Queued so the row's layout has run first; if the index has no tab by then, the frame is null
    // and nothing happens.
    QMetaObject::invokeMethod(
        this, [this, index] { showPanel(index); }, Qt::QueuedConnection);
}

void TMainForm::showPanel(int aIndex) {
    auto* frame = qobject_cast<TInstrumentFrame*>(tbPanels->tabData(aIndex).value<QObject*>());
    if (!frame) return;
    tbPanels->setCurrentIndex(aIndex);
    // Activating the layout first makes frame->x() current before the scroll bar moves to it.
    pInstrumentList->layout()->activate();
    sbInstrumentArea->horizontalScrollBar()->setValue(frame->x());
}

void TMainForm::warnAboutSharedPorts(TInstrumentFrame* aFrame) const {
    // Only the first shared port found gives a warning; the loop then returns.
    for (const quint16 port : aFrame->defaultPorts())
        for (const TInstrumentFrame* other : panels())
            if (other != aFrame && other->defaultPorts().contains(port)) {
                aFrame->setStatusWarning(QStringLiteral("Warning: port %1 is also the default of %2")
                                             .arg(port)
                                             .arg(other->InstrumentName()));
                return;
            }
}

void TMainForm::fitPanel(const TInstrumentFrame* aFrame) {
    const QScreen* screen = this->screen();
    if (!screen || isMaximized()) return;
    const QSize whole = aFrame->wholeSize();
    const QSize area = sbInstrumentArea->viewport()->size();
    const QSize scrollBars(sbInstrumentArea->verticalScrollBar()->sizeHint().width(),
                           sbInstrumentArea->horizontalScrollBar()->sizeHint().height());
    // A 900x600 panel with 17-pixel scroll bars in an 800x500 viewport lacks 117x117; a dimension
    // that already fits counts 0.
    const QSize missing = (whole + scrollBars - area).expandedTo(QSize(0, 0));
    if (missing.width() == 0 && missing.height() == 0) return;
    const QRect available = screen->availableGeometry();
    const QSize wanted = size() + missing;
    // A window that would be larger than the screen's available area is maximized instead.
    if (wanted.width() > available.width() || wanted.height() > available.height()) {
        showMaximized();
        return;
    }
    resize(wanted);
    QRect placed = geometry();
    // The grown window is moved left and up so its bottom-right corner stays on the available
    // area; its size stays.
    placed.moveRight(std::min(placed.right(), available.right()));
    placed.moveBottom(std::min(placed.bottom(), available.bottom()));
    move(placed.topLeft());
}

void TMainForm::closeEvent(QCloseEvent* event) {
    QSettings settings = windowSettings();
    // Read back by the first showEvent of the next run.
    settings.setValue("Window/Geometry", saveGeometry());
    settings.setValue("Window/Splitter", spTraffic->saveState());
    QWidget::closeEvent(event);
}

void TMainForm::subscribe() {
    // Registered at most once, however many panels load.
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
                               aMessageEvent->RX(), aMessageEvent->Text(), aMessageEvent->Origin().fault);
    // The notification is released here, before the queue lock is taken.
    aMessageEvent.reset();
    const qint64 bytes = TTrafficModel::weight(entry);
    // The ticket stays with its entry in the queue until the entry is dropped or flushed.
    TBacklogTicket ticket(1, bytes);
    bool first;
    {
        std::lock_guard lock(fTrafficLock);
        // Only the notification that finds the queue empty schedules a flush; the others join its
        // batch.
        first = fPending.empty();
        fPending.emplace_back(std::move(entry), std::move(ticket));
        fPendingBytes += bytes;
        // While the UI thread is busy, the queue keeps no more than the pane would.
        while (fPending.size() > 1 &&
               (qsizetype(fPending.size()) > fPendingLimit || fPendingBytes > fPendingMaxBytes)) {
            fPendingBytes -= TTrafficModel::weight(fPending.front().first);
            fPending.pop_front();
        }
    }
    // One queued flush per batch: a flood of notifications costs one repaint, not one each.
    if (first) scheduleFlush();
}

void TMainForm::scheduleFlush() {
    // The batch gathers for a short while: the pane repaints a few times a second
    // however many messages come, and laying out its rows is what costs.
    QMetaObject::invokeMethod(
        this, [this] { QTimer::singleShot(kTrafficBatchMs, this, [this] { flushTraffic(); }); },
        Qt::QueuedConnection);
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
    // The next slice is posted rather than looped, so other events run between slices.
    if (more)
        QMetaObject::invokeMethod(
            this, [this] { flushTraffic(); }, Qt::QueuedConnection);
    // A call can find nothing when an earlier slice already emptied the queue.
    if (taken.empty()) return;
    QList<TTrafficEntry> entries;
    entries.reserve(qsizetype(taken.size()));
    // The tickets stay in taken until this call returns, after the pane has the entries.
    for (auto& [entry, ticket] : taken) entries << std::move(entry);
    Memo1->append(std::move(entries));
}

void TMainForm::CloseButtonClick() {
    close();
}

QList<TInstrumentFrame*> TMainForm::panels() const {
    // Only direct children count, so widgets inside a panel that are frames themselves are not
    // listed.
    return pInstrumentList->findChildren<TInstrumentFrame*>(QString(), Qt::FindDirectChildrenOnly);
}
