/*
 * Builds the pump panel. The header holds the port box and the open and close buttons. The body
 * holds two pump columns, each with six edits, a state list and an alarm list. A TPanelValues
 * cache holds the reply built from readValues, and the listener answers every request with that
 * cached text. A seven-second timer, run only while its box is ticked, writes random numbers into
 * the edits of the started pumps. Choosing Alarm in a pump's state list shows that pump's alarm
 * list.
 */
#include "devices/bd_alaris_frame.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>

#include "core/widgets.h"
#include "platform/tcp_server.h"

namespace {

constexpr int kRowHeight = 25;

// Every list here is editable: editableList gives it a field that takes any text, at a height of
// 22.
QComboBox* list(const QString& name, const QStringList& items, QWidget* parent, int x, int y, int width) {
    return editableList(parent, qPrintable(name), QRect(x, y, width, 22), items);
}

// The item the text of a list with an edit field stands for; -1 when it is none of them.
int selectedIndex(const QComboBox* box) {
    // findText matches the whole text exactly, case included, so a typed text that only resembles
    // an item gives -1.
    return box->findText(box->currentText());
}

}  // namespace

TBDAlarisFrame::TBDAlarisFrame(const QString& aName, QWidget* parent)
    : TInstrumentFrame(aName, parent),
      fReply([this] { return TReply::line(TBDAlarisProtocol::GetResponse(readValues())); }),
      fListener(this, {.fallbackPort = TBDAlarisProtocol::kFallbackPort, .ipv6 = true}) {
    resize(690, 492);
    setPicture(QStringLiteral(":/pictures/bd_alaris.svg"));
    buildHeader();
    buildBody();

    fListener.setButtons(bOpenPort, bClosePort);
    // The port buttons start disabled; cbEnabledClick sets them from the enabled tick.
    fListener.enableButtons(false);
    // The reply is built as the values change, not on every request.
    fListener.serve({.reply = [this](const QString&) { return fReply.get(); }});

    // The object name lets tests and the automation find the timer; it runs only while cbTimer is
    // ticked.
    tSetParameter = named(new QTimer(this), QStringLiteral("tSetParameter"));
    tSetParameter->setInterval(7000);

    onEvent(bOpenPort, &QPushButton::clicked, [this] { bOpenPortClick(); });
    onEvent(bClosePort, &QPushButton::clicked, [this] { bClosePortClick(); });
    onEvent(cbTimer, &QCheckBox::toggled, [this] { cbTimerClick(); });
    onEvent(tSetParameter, &QTimer::timeout, [this] { tSetParameterTimer(); });
    // n runs 1 and 2 to match the pump numbers the handlers take, while fPumps is indexed from 0.
    // Every control a reply reads is watched, so any edit or change of selection refreshes the
    // cached reply.
    for (int n = 1; n <= 2; ++n) {
        const TPumpControls& pump = fPumps[n - 1];
        onEvent(pump.cbState, &QComboBox::currentTextChanged, [this, n] { cbStateClick(n); });
        fReply.watch(this, {pump.cbStartPump, pump.eSerialNumber, pump.eInfusionRate, pump.eVolumeInfused,
                            pump.ePressure, pump.eTimeRemaining, pump.eDrugName, pump.cbState, pump.cbAlarm});
    }
}

void TBDAlarisFrame::buildHeader() {
    lPort = label(pHeader, "lPort", QStringLiteral("Port"), 276, 47);
    ePort = make<QLineEdit>(pHeader, "ePort", QRect(310, 44, 70, 22),
                            QString::number(TBDAlarisProtocol::kDefaultPort));
    addLocalAddress(pHeader, {276, 75}, QRect(330, 72, 122, 22));
    bOpenPort = make<QPushButton>(pHeader, "bOpenPort", QRect(276, 104, 85, 25), QStringLiteral("Open Port"));
    bClosePort =
        make<QPushButton>(pHeader, "bClosePort", QRect(367, 104, 85, 25), QStringLiteral("Close Port"));
}

void TBDAlarisFrame::buildBody() {
    cbTimer = named(new QCheckBox(QStringLiteral("Set random parameters values"), body()),
                    QStringLiteral("cbTimer"));
    // Right-to-left places the tick box to the right of its text.
    cbTimer->setLayoutDirection(Qt::RightToLeft);
    // In a column of its own beside the pumps, so their state lists show on a small screen.
    cbTimer->move(460, 8);

    // The start values the two columns show before anything is typed.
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
    // Pump 1's column starts at x 8 and pump 2's at x 228, 220 pixels to its right.
    fPumps[0] = buildPump(1, 8, pump1);
    fPumps[1] = buildPump(2, 228, pump2);
    // The pump-1 rate box carries a longer name than its pump-2 twin.
    fPumps[0].eInfusionRate->setObjectName(QStringLiteral("eInfusionRateValue1"));
}

TBDAlarisFrame::TPumpControls TBDAlarisFrame::buildPump(int aPumpNumber, int aLeft,
                                                        const TBDAlarisPump& aDefaults) {
    QWidget* area = body();
    const QString n = QString::number(aPumpNumber);
    // caption makes nothing in a headless run, so the heading exists only on screen.
    caption(area, QStringLiteral("Infusion  Pump ") + n, at(aLeft, 8), true);

    // Beside the heading, so the state lists show on a small screen.
    TPumpControls pump{};
    pump.cbStartPump =
        named(new QCheckBox(QStringLiteral("Start Pump"), area), QStringLiteral("cbStartPump") + n);
    pump.cbStartPump->move(aLeft + 116, 6);

    // The boxes start 96 pixels right of the column's edge, clear of the captions.
    const int labelWidth = 96;
    const int boxLeft = aLeft + labelWidth;
    // Row 0 is at y 34 and each later row is 25 lower: the six edits take rows 0 to 5 (y 34 to
    // 159) and the two lists take row 6 (y 184).
    auto row = [](int index) { return 34 + index * kRowHeight; };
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
        caption(area, QString::fromLatin1(r.label), at(aLeft, y + 3));
        *r.box = make<QLineEdit>(area, qPrintable(QString::fromLatin1(r.name) + n),
                                 QRect(boxLeft, y, *r.unit ? 76 : 100, 22), r.value);
        if (*r.unit) caption(area, QString::fromLatin1(r.unit), at(boxLeft + 80, y + 3));
    }
    const int y = row(index);
    // The state list is 90 wide and sits under the captions; the alarm list sits under the boxes.
    pump.cbState = list(QStringLiteral("cbState") + n, {QStringLiteral("Infusing"), QStringLiteral("Alarm")},
                        area, aLeft, y, labelWidth - 6);
    pump.cbAlarm = list(QStringLiteral("cbAlarm") + n,
                        {QStringLiteral("Air In Line"), QStringLiteral("Occlusion")}, area, boxLeft, y, 120);
    // The alarm list stays hidden until cbStateClick sees Alarm chosen.
    pump.cbAlarm->hide();
    return pump;
}

void TBDAlarisFrame::cbEnabledClick() {
    TInstrumentFrame::cbEnabledClick();
    // The port buttons follow the tick.
    fListener.enableButtons(cbEnabled->isChecked());
    // Connections already accepted are still answered.
    if (!cbEnabled->isChecked()) fListener.server()->stopListening();
}

void TBDAlarisFrame::bOpenPortClick() {
    // The port text goes to the listener as typed.
    fListener.start(ePort->text());
}

void TBDAlarisFrame::bClosePortClick() {
    fListener.stop();
}

void TBDAlarisFrame::startDevice() {
    // The tick is set first because QAbstractButton::click does nothing while the button is
    // disabled.
    setEnabledTick(true);
    bOpenPort->click();
}

void TBDAlarisFrame::stopDevice() {
    // The port is closed while its button is still enabled, and only then is the tick cleared.
    bClosePort->click();
    setEnabledTick(false);
}

void TBDAlarisFrame::cbStateClick(int aPumpNumber) {
    const TPumpControls& pump = fPumps[aPumpNumber - 1];
    // Index 1 is Alarm; a typed text that matches neither item gives -1 and hides the list.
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
    // One snapshot for the whole update, so no reply mixes old and new values.
    fReply.hold();
    // Only started pumps get new numbers; a pump that is not started keeps what it shows.
    if (fPumps[0].cbStartPump->isChecked()) SetPumpParameter(1);
    if (fPumps[1].cbStartPump->isChecked()) SetPumpParameter(2);
    fReply.release();
    tSetParameter->start();
}

void TBDAlarisFrame::SetPumpParameter(int aPumpNumber) {
    // Any number other than 1 picks pump 2.
    const TPumpControls& pump = fPumps[aPumpNumber == 1 ? 0 : 1];
    // Each call draws fresh numbers. The serial number, the drug name and the lists keep their
    // text.
    const TBDAlarisRandomValues values = TBDAlarisProtocol::randomValues(*QRandomGenerator::global());
    pump.eTimeRemaining->setText(QString::number(values.timeRemaining));
    pump.eInfusionRate->setText(QString::number(values.infusionRate));
    pump.ePressure->setText(QString::number(values.pressure));
    pump.eVolumeInfused->setText(QString::number(values.volumeInfused));
}

TBDAlarisValues TBDAlarisFrame::readValues() const {
    TBDAlarisValues values;
    // Pumps that are not started are still read in full; GetResponse leaves them out.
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
        // The alarm text is read even while its list is hidden; the reply uses it only when the
        // state is not index 0.
        pump.alarm = controls.cbAlarm->currentText();
    }
    return values;
}
