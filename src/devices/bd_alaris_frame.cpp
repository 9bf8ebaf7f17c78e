#include "devices/bd_alaris_frame.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopedValueRollback>
#include <QTimer>

#include "core/named.h"
#include "platform/tcp_connection.h"
#include "platform/tcp_server.h"

namespace {

constexpr int kRowHeight = 26;

QLabel* caption(const QString& text, QWidget* parent, int x, int y) {
    auto* label = new QLabel(text, parent);
    label->move(x, y + 3);
    return label;
}

QLineEdit* edit(const QString& name, const QString& text, QWidget* parent, int x, int y, int width) {
    auto* box = named(new QLineEdit(text, parent), name);
    box->setGeometry(x, y, width, 22);
    return box;
}

QComboBox* list(const QString& name, const QStringList& items, QWidget* parent, int x, int y, int width) {
    auto* box = named(new QComboBox(parent), name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(items);
    box->setCurrentIndex(0);
    box->setGeometry(x, y, width, 22);
    return box;
}

// The item the text of a list with an edit field stands for; -1 when it is none of them.
int selectedIndex(const QComboBox* box) {
    return box->findText(box->currentText());
}

}  // namespace

TBDAlarisFrame::TBDAlarisFrame(const QString& aName, QWidget* parent) : TInstrumentFrame(aName, parent) {
    resize(479, 492);
    setPicture(QStringLiteral(":/pictures/bd_alaris.svg"));
    buildHeader();
    buildBody();

    tcpServer = named(new TTcpServer(this), QStringLiteral("tcpServer"));
    tcpServer->setOnExecute([this](TTcpConnection& aConnection) { tcpServerExecute(aConnection); });

    tSetParameter = named(new QTimer(this), QStringLiteral("tSetParameter"));
    tSetParameter->setInterval(7000);

    onEvent(bOpenPort, &QPushButton::clicked, [this] { bOpenPortClick(); });
    onEvent(bClosePort, &QPushButton::clicked, [this] { bClosePortClick(); });
    onEvent(cbTimer, &QCheckBox::toggled, [this] { cbTimerClick(); });
    onEvent(tSetParameter, &QTimer::timeout, [this] { tSetParameterTimer(); });
    for (int n = 1; n <= 2; ++n) {
        const TPumpControls& pump = fPumps[n - 1];
        onEvent(pump.cbState, &QComboBox::currentTextChanged, [this, n] { cbStateClick(n); });
        onEvent(pump.cbStartPump, &QCheckBox::toggled, [this] { refreshValues(); });
        for (QLineEdit* box : {pump.eSerialNumber, pump.eInfusionRate, pump.eVolumeInfused, pump.ePressure,
                               pump.eTimeRemaining, pump.eDrugName})
            onEvent(box, &QLineEdit::textChanged, [this] { refreshValues(); });
        for (QComboBox* box : {pump.cbState, pump.cbAlarm})
            onEvent(box, &QComboBox::currentTextChanged, [this] { refreshValues(); });
    }
    refreshValues();
}

TBDAlarisFrame::~TBDAlarisFrame() {
    tcpServer->deactivate();
}

void TBDAlarisFrame::buildHeader() {
    pHeader->setFixedHeight(176);
    cbEnabled->move(40, 152);
    lPort = named(new QLabel(QStringLiteral("Port"), pHeader), QStringLiteral("lPort"));
    lPort->move(276, 47);
    ePort =
        edit(QStringLiteral("ePort"), QString::number(TBDAlarisMessages::kDefaultPort), pHeader, 310, 44, 70);
    bOpenPort = named(new QPushButton(QStringLiteral("Open Port"), pHeader), QStringLiteral("bOpenPort"));
    bOpenPort->setGeometry(276, 80, 85, 25);
    bOpenPort->setEnabled(false);
    bClosePort = named(new QPushButton(QStringLiteral("Close Port"), pHeader), QStringLiteral("bClosePort"));
    bClosePort->setGeometry(367, 80, 85, 25);
    bClosePort->setEnabled(false);
}

void TBDAlarisFrame::buildBody() {
    cbTimer = named(new QCheckBox(QStringLiteral("Set random parameters values"), body()),
                    QStringLiteral("cbTimer"));
    cbTimer->setLayoutDirection(Qt::RightToLeft);
    cbTimer->move(8, 8);

    TBDAlarisPump pump1;
    pump1.serialNumber = QStringLiteral("1350-00336");
    pump1.infusionRate = QStringLiteral("6.0");
    pump1.volumeInfused = QStringLiteral("5.94");
    pump1.pressure = QStringLiteral("1.0");
    pump1.timeRemaining = QStringLiteral("30");
    pump1.drugName = QStringLiteral("Adrenalin");
    TBDAlarisPump pump2;
    pump2.serialNumber = QStringLiteral("2350-05341");
    pump2.infusionRate = QStringLiteral("21.0");
    pump2.volumeInfused = QStringLiteral("12.6");
    pump2.pressure = QStringLiteral("2.0");
    pump2.timeRemaining = QStringLiteral("5");
    pump2.drugName = QStringLiteral("Saline");
    fPumps[0] = buildPump(1, 8, pump1);
    fPumps[1] = buildPump(2, 228, pump2);
    // The pump-1 rate box carries a longer name than its pump-2 twin.
    fPumps[0].eInfusionRate->setObjectName(QStringLiteral("eInfusionRateValue1"));
}

TBDAlarisFrame::TPumpControls TBDAlarisFrame::buildPump(int aPumpNumber, int aLeft,
                                                        const TBDAlarisPump& aDefaults) {
    QWidget* area = body();
    const QString n = QString::number(aPumpNumber);
    auto* heading = new QLabel(QStringLiteral("Infusion  Pump ") + n, area);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->move(aLeft, 38);

    TPumpControls pump{};
    pump.cbStartPump =
        named(new QCheckBox(QStringLiteral("Start Pump"), area), QStringLiteral("cbStartPump") + n);
    pump.cbStartPump->move(aLeft, 60);

    const int labelWidth = 96;
    const int boxLeft = aLeft + labelWidth;
    auto row = [](int index) { return 88 + index * kRowHeight; };
    struct TRow {
        const char* label;
        const char* name;
        QString value;
        const char* unit;
        QLineEdit** box;
    };
    const TRow rows[] = {
        {"Serial Number", "eSerialNumber", aDefaults.serialNumber, "", &pump.eSerialNumber},
        {"Infusion Rate", "eInfusionRate", aDefaults.infusionRate, "ml\\h", &pump.eInfusionRate},
        {"Volume Infused", "eVolumeInfused", aDefaults.volumeInfused, "ml", &pump.eVolumeInfused},
        {"Pressure", "ePressure", aDefaults.pressure, "mmHg", &pump.ePressure},
        {"Time Remaining", "eTimeRemaining", aDefaults.timeRemaining, "s", &pump.eTimeRemaining},
        {"Drug Name", "eDrugName", aDefaults.drugName, "", &pump.eDrugName},
    };
    int index = 0;
    for (const TRow& r : rows) {
        const int y = row(index++);
        caption(QString::fromLatin1(r.label), area, aLeft, y);
        *r.box = edit(QString::fromLatin1(r.name) + n, r.value, area, boxLeft, y, *r.unit ? 76 : 100);
        if (*r.unit) caption(QString::fromLatin1(r.unit), area, boxLeft + 80, y);
    }
    const int y = row(index);
    pump.cbState = list(QStringLiteral("cbState") + n, {QStringLiteral("Infusing"), QStringLiteral("Alarm")},
                        area, aLeft, y, labelWidth - 6);
    pump.cbAlarm = list(QStringLiteral("cbAlarm") + n,
                        {QStringLiteral("Air In Line"), QStringLiteral("Occlusion")}, area, boxLeft, y, 120);
    pump.cbAlarm->hide();
    return pump;
}

void TBDAlarisFrame::cbEnabledClick() {
    TInstrumentFrame::cbEnabledClick();
    if (cbEnabled->isChecked()) {
        bOpenPort->setEnabled(true);
        bClosePort->setEnabled(false);
    } else {
        bOpenPort->setEnabled(false);
        bClosePort->setEnabled(false);
        StopListening();
    }
}

void TBDAlarisFrame::bOpenPortClick() {
    // Listening first: when it fails, the buttons keep their state.
    StartListening();
    bOpenPort->setEnabled(false);
    bClosePort->setEnabled(true);
}

void TBDAlarisFrame::bClosePortClick() {
    StopListening();
    bOpenPort->setEnabled(true);
    bClosePort->setEnabled(false);
}

void TBDAlarisFrame::StartListening() {
    tcpServer->listenOn(TBDAlarisMessages::listenPort(ePort->text()));
}

void TBDAlarisFrame::StopListening() {
    // Connections already accepted are still answered.
    tcpServer->stopListening();
}

void TBDAlarisFrame::cbStateClick(int aPumpNumber) {
    const TPumpControls& pump = fPumps[aPumpNumber - 1];
    pump.cbAlarm->setVisible(selectedIndex(pump.cbState) == 1);
}

void TBDAlarisFrame::cbTimerClick() {
    if (cbTimer->isChecked())
        tSetParameter->start();
    else
        tSetParameter->stop();
}

void TBDAlarisFrame::tSetParameterTimer() {
    // The next update comes a full interval after this one.
    tSetParameter->stop();
    {
        // One snapshot for the whole update, so no reply mixes old and new values.
        const QScopedValueRollback holding(fHoldingValues, true);
        if (fPumps[0].cbStartPump->isChecked()) SetPumpParameter(1);
        if (fPumps[1].cbStartPump->isChecked()) SetPumpParameter(2);
    }
    refreshValues();
    tSetParameter->start();
}

void TBDAlarisFrame::SetPumpParameter(int aPumpNumber) {
    const TPumpControls& pump = fPumps[aPumpNumber == 1 ? 0 : 1];
    const TBDAlarisRandomValues values = TBDAlarisMessages::randomValues(*QRandomGenerator::global());
    pump.eTimeRemaining->setText(QString::number(values.timeRemaining));
    pump.eInfusionRate->setText(QString::number(values.infusionRate));
    pump.ePressure->setText(QString::number(values.pressure));
    pump.eVolumeInfused->setText(QString::number(values.volumeInfused));
}

void TBDAlarisFrame::refreshValues() {
    if (fHoldingValues) return;
    TBDAlarisValues values;
    for (std::size_t i = 0; i < fPumps.size(); ++i) {
        const TPumpControls& controls = fPumps[i];
        TBDAlarisPump& pump = values.pumps[i];
        pump.started = controls.cbStartPump->isChecked();
        pump.serialNumber = controls.eSerialNumber->text();
        pump.infusionRate = controls.eInfusionRate->text();
        pump.volumeInfused = controls.eVolumeInfused->text();
        pump.pressure = controls.ePressure->text();
        pump.timeRemaining = controls.eTimeRemaining->text();
        pump.drugName = controls.eDrugName->text();
        pump.stateIndex = selectedIndex(controls.cbState);
        pump.alarm = controls.cbAlarm->currentText();
    }
    fValues.set(std::move(values));
}

void TBDAlarisFrame::tcpServerExecute(TTcpConnection& aConnection) {
    aConnection.sleep(200);
    // Whatever has arrived by now is one request, in one piece or several.
    const QString lRequest = aConnection.readWaiting();
    if (lRequest.isEmpty()) return;
    ScriviMemo(lRequest, true);
    const QString lReply = TBDAlarisMessages::GetResponse(fValues.get());
    aConnection.writeLine(lReply);
    ScriviMemo(lReply, false);
}
