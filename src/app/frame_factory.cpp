#include "app/frame_factory.h"

#include <QBoxLayout>
#include <array>

#include "core/instrument_frame.h"
#include "core/panel_catalog.h"
#include "core/string_utils.h"
#include "devices/bd_alaris_frame.h"
#include "devices/cozy_baby_instrument_frame.h"
#include "devices/ge_carescape_instrument_frame.h"
#include "devices/medival_artic_sun5000_instrument_frame.h"
#include "hl7/capsule_instrument_frame.h"
#include "hl7/dedalus_ormaweb_frame.h"
#include "hl7/egateway7_alarms_instrument_frame.h"
#include "hl7/egateway_alarms_instrument_frame.h"
#include "hl7/exprivia_instrument_frame.h"
#include "paging/axis_instrument_frame.h"
#include "paging/pager_gateway_instrument_frame.h"
#include "paging/tetronik_oscar_frame.h"
#include "paging/web_alarm_instrument_frame.h"
#include "platform/app_context.h"
#include "platform/error_reporter.h"
#include "replay/recorder_instrument_frame.h"
#include "replay/replay_instrument_frame.h"

namespace {

// One lookup entry: the exact name a request must match and the function that builds its panel.
struct TFactoryRow {
    const char* name;
    TFrameFactory::Creator create;
};

// The names in the order they are compared. A row's creator stays null until its
// simulator is built; such a row yields no panel.
constexpr std::array<TFactoryRow, 13> kRows = {{
    {"BD Alaris Infusion Pump", &TFrameFactory::NewBDAlarisFrame},
    {"QualcommLife Capsule Smartlinx", &TFrameFactory::NewQualcommLifeCapsuleSmartlinxFrame},
    {"Exprivia", &TFrameFactory::NewExprivia},
    {"Mindray eGateway Alarm Channel", &TFrameFactory::NewEGateway_6_3_Alarms},
    {"eGateway7", &TFrameFactory::NewEGateway_7_Alarms},
    {"Tetronik Oscar", &TFrameFactory::NewTetronikOscar},
    {"Medical ArticSun 5000", &TFrameFactory::NewMedivalArticSun5000},
    {"Cozy Baby", &TFrameFactory::NewCozyBaby},
    {"NK Pager Gateway", &TFrameFactory::NewPagerGateway},
    {"WebAlarm", &TFrameFactory::NewWebAlarm},
    {"Dedalus Ormaweb", &TFrameFactory::NewDedalusOrmaweb},
    {"Axis", &TFrameFactory::NewAxis},
    {"GE Carescape B650", &TFrameFactory::NewGECarescape},
}};

// The instruments that stand in for any device, compared after the simulators.
constexpr std::array<TFactoryRow, 2> kStandInRows = {{
    {"Recorder", &TFrameFactory::NewRecorder},
    {"Replay", &TFrameFactory::NewReplay},
}};

// Answered only by canReplay; none of these names is in either table, so NewInstrumentFrame
// returns nullptr for every one of them.
constexpr std::array<const char*, 11> kFamiliesWithoutSimulator = {
    "Terumo",  "BioLight",   "Hamilton", "Maquet",  "GE Apex Pro", "Fresenius",
    "NSeries", "AgiliaLink", "VSSeries", "Giraffe", "BBraun"};

const TFactoryRow* findRow(const QString& aInstrumentName) {
    for (const TFactoryRow& row : kRows)
        if (aInstrumentName == QLatin1String(row.name)) return &row;
    for (const TFactoryRow& row : kStandInRows)
        if (aInstrumentName == QLatin1String(row.name)) return &row;
    return nullptr;
}

// Forwards each catalog question to the matching static function, so asking the catalog and
// calling TFrameFactory directly give the same answers.
class TFactoryCatalog : public TPanelCatalog {
public:
    // Gives nullptr for a name with no row or no creator, exactly as NewInstrumentFrame does.
    TInstrumentFrame* newPanel(const QString& aName, QWidget* aParent, QObject* AOwner) const override {
        return TFrameFactory::NewInstrumentFrame(aName, aParent, AOwner);
    }
    bool simulates(const QString& aName) const override { return TFrameFactory::hasSimulator(aName); }
    bool replays(const QString& aFamily) const override { return TFrameFactory::canReplay(aFamily); }
    // The family goes in as the panel's name, so such a Replay panel carries the family's name
    // rather than "Replay". The creator takes parent, owner and name in that order, unlike this
    // method.
    TInstrumentFrame* newReplay(const QString& aFamily, QWidget* aParent, QObject* AOwner) const override {
        return TFrameFactory::NewReplay(aParent, AOwner, aFamily);
    }
};

}  // namespace

// A function-local static, built once on the first call even across threads by the language's
// rules, and alive until exit, so the returned reference never dangles.
const TPanelCatalog& TFrameFactory::catalog() {
    static const TFactoryCatalog catalog;
    return catalog;
}

TInstrumentFrame* TFrameFactory::NewInstrumentFrame(const QString& aInstrumentName, QWidget* aParent,
                                                    QObject* AOwner) {
    const TFactoryRow* row = findRow(aInstrumentName);
    // An unknown name and a row without a creator both give nullptr, so callers need only one
    // check.
    if (!row || !row->create) return nullptr;
    // The matched name is passed on, so the panel is named exactly as it was requested.
    return row->create(aParent, AOwner, aInstrumentName);
}

// Lists the simulator table only; "Recorder" and "Replay" can be created by name but never appear
// here.
QStringList TFrameFactory::names() {
    QStringList all;
    for (const TFactoryRow& row : kRows) all << QLatin1String(row.name);
    return all;
}

bool TFrameFactory::hasSimulator(const QString& aInstrumentName) {
    const TFactoryRow* row = findRow(aInstrumentName);
    return row && row->create;
}

// Only this list counts: any name in kRows gives false here, even though it has a panel.
bool TFrameFactory::canReplay(const QString& aInstrumentName) {
    for (const char* family : kFamiliesWithoutSimulator)
        if (aInstrumentName == QLatin1String(family)) return true;
    return false;
}

// With a null aParent the panel is left without a parent and goes into no layout.
TInstrumentFrame* TFrameFactory::place(TInstrumentFrame* frame, QWidget* aParent) {
    // Made in its parent already, a panel spares every control a second pass over fonts.
    if (frame->parentWidget() != aParent) frame->setParent(aParent);
    // A headless panel is never laid out.
    if (!TAppContext::headless()) frame->setFixedWidth(frame->wholeSize().width());
    // Fixed horizontally so the width set above holds, and expanding vertically so the panel takes
    // the container's full height.
    frame->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // qobject_cast yields null for a container without a layout or with a non-box layout; the
    // panel is then parented but placed in no layout.
    if (auto* row = qobject_cast<QBoxLayout*>(aParent ? aParent->layout() : nullptr)) {
        // Keep a trailing stretch last, so panels gather at the left edge.
        const int last = row->count() - 1;
        // A stretch added with addStretch is a spacer item, which is what this tests for.
        const bool endsWithStretch = last >= 0 && row->itemAt(last)->spacerItem();
        // Example: a layout holding [panel, stretch] has count 2 and last 1; the item there is a
        // spacer, so the new panel goes in at index 1, giving [panel, new, stretch]. An empty
        // layout has last -1, so the panel goes in at 0.
        row->insertWidget(endsWithStretch ? last : row->count(), frame);
    }
    return frame;
}

// The panel is built inside aParent, so place() skips setParent; the other creators that pass
// aParent to the constructor work the same way.
TInstrumentFrame* TFrameFactory::NewEGateway_6_3_Alarms(QWidget* aParent, QObject*, const QString& aName) {
    return place(new TeGatewayAlarmsInstrumentFrame(aName, aParent), aParent);
}

TInstrumentFrame* TFrameFactory::NewCozyBaby(QWidget* aParent, QObject*, const QString& aName) {
    return place(new TCozyBabyInstrumentFrame(aName, aParent), aParent);
}

TInstrumentFrame* TFrameFactory::NewDedalusOrmaweb(QWidget* aParent, QObject*, const QString& aName) {
    return place(new TDedalusOrmawebFrame(aName, aParent), aParent);
}

TInstrumentFrame* TFrameFactory::NewGECarescape(QWidget* aParent, QObject*, const QString& aName) {
    return place(new TGECarescapeInstrumentFrame(aName, aParent), aParent);
}

TInstrumentFrame* TFrameFactory::NewTetronikOscar(QWidget* aParent, QObject*, const QString& aName) {
    return place(new TTetronikOscarFrame(aName, aParent), aParent);
}

TInstrumentFrame* TFrameFactory::NewBDAlarisFrame(QWidget* aParent, QObject*, const QString& aName) {
    return place(new TBDAlarisFrame(aName, aParent), aParent);
}

TInstrumentFrame* TFrameFactory::NewMedivalArticSun5000(QWidget* aParent, QObject*, const QString& aName) {
    return place(new TMedivalArticSun5000InstrumentFrame(aName, aParent), aParent);
}

TInstrumentFrame* TFrameFactory::NewAxis(QWidget* aParent, QObject*, const QString& aName) {
    return place(new TAxisInstrumentFrame(aName, aParent), aParent);
}

TInstrumentFrame* TFrameFactory::NewEGateway_7_Alarms(QWidget* aParent, QObject*, const QString& aName) {
    return place(new TeGateway7AlarmsInstrumentFrame(aName, aParent), aParent);
}

TInstrumentFrame* TFrameFactory::NewExprivia(QWidget* aParent, QObject*, const QString& aName) {
    return place(new TExpriviaInstrumentFrame(aName, aParent), aParent);
}

TInstrumentFrame* TFrameFactory::NewPagerGateway(QWidget* aParent, QObject*, const QString& aName) {
    // Built without a parent, so place() is what reparents it into the container.
    auto* frame = new TPagerGatewayInstrumentFrame(aName);
    place(frame, aParent);
    // A damaged settings file is reported; the panel is loaded all the same.
    if (TStringUtils::lowerAscii(TAppContext::executablePath()).contains(QLatin1String("kestrelbox")))
        TErrorReporter::run([frame] { frame->ReadConfiguration(); });
    return frame;
}

TInstrumentFrame* TFrameFactory::NewQualcommLifeCapsuleSmartlinxFrame(QWidget* aParent, QObject*,
                                                                      const QString& aName) {
    return place(new TCapsuleInstrumentFrame(aName, aParent), aParent);
}

TInstrumentFrame* TFrameFactory::NewWebAlarm(QWidget* aParent, QObject*, const QString& aName) {
    return place(new TWebAlarmInstrumentFrame(aName, aParent), aParent);
}

TInstrumentFrame* TFrameFactory::NewRecorder(QWidget* aParent, QObject*, const QString& aName) {
    return place(new TRecorderInstrumentFrame(aName, aParent), aParent);
}

// aName is "Replay" when reached through the table, and a family name when reached through the
// catalog's newReplay.
TInstrumentFrame* TFrameFactory::NewReplay(QWidget* aParent, QObject*, const QString& aName) {
    return place(new TReplayInstrumentFrame(aName, aParent), aParent);
}
