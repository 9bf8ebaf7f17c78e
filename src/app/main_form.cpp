#include "app/main_form.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "app/frame_factory.h"
#include "app/panel_names.h"
#include "app/preselection.h"
#include "core/instrument_frame.h"
#include "core/message_notification.h"
#include "core/string_utils.h"
#include "core/widgets.h"
#include "platform/app_context.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/error_reporter.h"
#include "platform/event_bus.h"

namespace {

const char* const kCaption = "Tessaly 1.0.23 - VANTRIX - by the Tessaly team";

QFrame* newPanel(QWidget* parent, const char* name, int height) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    if (height > 0) panel->setFixedHeight(height);
    return panel;
}

}  // namespace

TMainForm::TMainForm(QWidget* parent) : TMainForm(&TFrameFactory::NewInstrumentFrame, parent) {}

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
    cbInstrumentList->setEditable(true);
    cbInstrumentList->setInsertPolicy(QComboBox::NoInsert);
    cbInstrumentList->addItems(instrumentNames());
    cbInstrumentList->setCurrentIndex(-1);
    // Where the label's font runs wider than Tahoma, the list moves right rather than cover it.
    const int listLeft = std::max(208, lChooseInstrument->geometry().right() + 8);
    cbInstrumentList->setGeometry(listLeft, 24, 225, 25);
    bLoadInstrument = named(new QPushButton(QStringLiteral("Load"), pPalette), "bLoadInstrument");
    bLoadInstrument->setGeometry(listLeft + 256, 24, 75, 25);
    connect(bLoadInstrument, &QPushButton::clicked, this,
            TErrorReporter::guard([this] { bLoadInstrumentClick(); }));
    mainLayout->addWidget(pPalette);

    // The panels stand in a row inside a scroll area, so any number of them fits.
    sbInstrumentArea = named(new QScrollArea(pMain), "sbInstrumentArea");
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
    mainLayout->addWidget(sbInstrumentArea, 1);

    Memo1 = named(new QPlainTextEdit(pMain), "Memo1");
    Memo1->setReadOnly(true);
    Memo1->setFixedHeight(168);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    mainLayout->addWidget(Memo1);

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

void TMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (fShown) return;
    fShown = true;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    TErrorReporter::run([this] { LoadInstrumentTester(); });
}

void TMainForm::LoadInstrumentTester() {
    setWindowTitle(QLatin1String(kCaption));
    lHeader->setText(QStringLiteral("Tessaly"));
    lHeader->adjustSize();

    const QString device = TPreselection::deviceText(TAppContext::argument(1), TAppContext::executablePath());
    const int index = TPreselection::entryIndex(device, instrumentNames());
    if (index < 0) return;
    pPalette->hide();
    cbInstrumentList->setCurrentIndex(index);
    bLoadInstrumentClick();
}

void TMainForm::bLoadInstrumentClick() {
    if (cbInstrumentList->currentIndex() < 0) {
        TDialogs::current().showMessage(QStringLiteral("Select an instrument"));
        return;
    }
    if (LoadInstrumentFrame(TStringUtils::trim(cbInstrumentList->currentText()))) subscribe();
}

bool TMainForm::LoadInstrumentFrame(const QString& aName) {
    TInstrumentFrame* frame = fFrameSource(aName, pInstrumentList, this);
    if (!frame) {
        lLoadMessage->setText(
            QStringLiteral("\"%1\" has no simulator in this version of Tessaly.").arg(aName));
        lLoadMessage->show();
        return false;
    }
    lLoadMessage->hide();
    TPanelNames::number(*frame, panels());
    frame->show();
    return true;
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
    const QString line = (aMessageEvent->RX() ? QStringLiteral("RX: ") : QStringLiteral("TX: ")) +
                         TClock::now().toString(QStringLiteral("hh:mm:ss")) + ' ' +
                         TStringUtils::printable(aMessageEvent->Text());
    aMessageEvent.reset();
    bool first;
    {
        std::lock_guard lock(fTrafficLock);
        first = fPendingLines.isEmpty();
        fPendingLines << line;
    }
    // One queued flush per batch: a flood of notifications costs one repaint, not one each.
    if (first) scheduleFlush();
}

void TMainForm::scheduleFlush() {
    QMetaObject::invokeMethod(
        this, [this] { flushTraffic(); }, Qt::QueuedConnection);
}

void TMainForm::flushTraffic() {
    QStringList lines;
    {
        std::lock_guard lock(fTrafficLock);
        lines.swap(fPendingLines);
    }
    if (lines.isEmpty()) return;
    Memo1->appendPlainText(lines.join('\n'));
    for (const QString& line : lines) emit trafficLine(line);
}

void TMainForm::CloseButtonClick() {
    close();
}

QList<TInstrumentFrame*> TMainForm::panels() const {
    return pInstrumentList->findChildren<TInstrumentFrame*>(QString(), Qt::FindDirectChildrenOnly);
}
