#include "lab/inventory_loader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <thread>

#include "core/instrument_frame.h"
#include "core/panel_catalog.h"
#include "platform/descriptor_limit.h"
#include "platform/errors.h"
#include "platform/post.h"
#include "window/control_index.h"
#include "window/main_form.h"

namespace {

// What the faults box shows: "true"/"false" for a tick box, as YAML writes them.
bool isTrue(const QString& aValue) {
    const QString value = aValue.trimmed().toLower();
    return value == "true" || value == "yes" || value == "on" || value == "1" || value == "y";
}

}  // namespace

TInventoryLoader::TInventoryLoader(TMainForm& form, Perform perform)
    : fForm(form), fPerform(std::move(perform)) {}

TInventoryChecks TInventoryLoader::checks(const TMainForm& form) {
    TInventoryChecks checks;
    // A window with a test's own source of panels takes every name it lists.
    const TPanelCatalog* catalog = form.catalog();
    for (const QString& name : TMainForm::instrumentNames())
        if (!catalog || catalog->simulates(name)) checks.instruments << name;
    // The simulators that only listen, on their default ports. Cozy Baby and WebAlarm
    // listen or connect by a choice on the panel, so their ports are not checked here.
    checks.listenerPorts = {{"BD Alaris Infusion Pump", 5020},
                            {"QualcommLife Capsule Smartlinx", 8000},
                            {"Tetronik Oscar", 2023},
                            {"Medical ArticSun 5000", 8000},
                            {"Dedalus Ormaweb", 5123},
                            {"Axis", 9001},
                            {"GE Carescape B650", 5123},
                            {"Recorder", 9100},
                            {"Replay", 9101}};
    for (const TInstrumentFrame* panel : form.panels()) {
        checks.takenNames.insert(panel->objectName());
        const QHostAddress address(panel->localAddress());
        const QString key = address.isNull() || address.isEqual(QHostAddress::AnyIPv4) ||
                                    address.isEqual(QHostAddress::AnyIPv6)
                                ? QStringLiteral("*")
                                : address.toString();
        for (const quint16 port : panel->defaultPorts())
            checks.takenPorts.insert({key, port}, panel->objectName());
    }
    checks.isLocal = &TInventory::isLocalAddress;
    checks.descriptorLimit = TDescriptorLimit::soft();
    checks.descriptorsInUse = TDescriptorLimit::inUse();
    checks.descriptorsKept = TDescriptorLimit::kReserved;
    checks.shard = TInventory::shard();
    return checks;
}

QStringList TInventoryLoader::setUp(const TDeviceSpec& device, const QString& panel,
                                    const TPeerBoxes& peerBoxes) {
    const QString prefix = panel + '.';
    QStringList actions;
    if (!device.address.isEmpty()) actions << "set " + prefix + "eLocalAddress " + device.address;
    if (!device.peerHost.isEmpty()) actions << "set " + prefix + peerBoxes.address + ' ' + device.peerHost;
    if (!device.peerPort.isEmpty()) actions << "set " + prefix + peerBoxes.port + ' ' + device.peerPort;
    // The peer's port box is the panel's own port box where it has no other.
    if (!device.port.isEmpty() && (device.peerPort.isEmpty() || peerBoxes.port != QLatin1String("ePort")))
        actions << "set " + prefix + "ePort " + device.port;
    for (const auto& [control, value] : device.values) actions << "set " + prefix + control + ' ' + value;
    for (const auto& [control, item] : device.choices) actions << "choose " + prefix + control + ' ' + item;
    for (const auto& [control, value] : device.faults) {
        if (control == QLatin1String("cbFaultAck"))
            actions << "choose " + prefix + control + ' ' + value;
        else if (control.startsWith(QLatin1String("cb")))
            actions << (isTrue(value) ? "tick " : "untick ") + prefix + control;
        else
            actions << "set " + prefix + control + ' ' + value;
    }
    for (const QString& control : device.ticks) actions << "tick " + prefix + control;
    for (const QString& control : device.unticks) actions << "untick " + prefix + control;
    return actions;
}

void TInventoryLoader::begin(const QString& path) {
    begin(path, TInventory::readText(path));
}

void TInventoryLoader::begin(const QString& path, const TInventory::TText& text) {
    if (!text.error.isEmpty()) throw TError(text.error);
    TInventory::TResult read = TInventory::read(text.text, path, checks(fForm));
    if (!read.errors.isEmpty()) throw TError(read.errors.join('\n'));
    fDevices = std::move(read.devices);
    fNext = 0;
    fLoaded.clear();
    fLoaded.reserve(fDevices.size());
    // While it is hidden, the instrument area and its tabs neither lay out nor paint the
    // panels as they come: they are laid out once, when it shows again.
    QWidget* area = fForm.findChild<QWidget*>(QStringLiteral("pArea"));
    if (area && !area->isHidden()) {
        fHiddenArea = area;
        area->hide();
    }
}

void TInventoryLoader::performFor(const TDeviceSpec& device, const QString& action) {
    try {
        fPerform(action);
    } catch (const TError& error) {
        // "set Panel.eSerial text": the control, and the key of the file that gave it.
        const QString control = action.section(' ', 1, 1).section('.', 1);
        const QString key = control == QLatin1String("eLocalAddress") ? QStringLiteral("address")
                            : device.lines.contains(control)          ? control
                            : control == QLatin1String("ePort")       ? QStringLiteral("port")
                                                                      : QStringLiteral("peer");
        const QString said =
            error.text().contains(control)
                ? error.text()
                : QStringLiteral("%1 %2: %3").arg(action.section(' ', 0, 0), control, error.text());
        throw TError(device.whereFor(key) + ": " + said);
    }
}

TInventoryLoader::TPeerBoxes TInventoryLoader::peerBoxes(TInstrumentFrame& panel, const TDeviceSpec& device) {
    if (device.peerHost.isEmpty()) return {};
    TControlIndex& index = TControlIndex::of(fForm);
    for (const TPeerBoxes& boxes : {TPeerBoxes{}, TPeerBoxes{"ePeerAddress", "ePeerPort"}})
        if (index.controlOf(&panel, boxes.address) && index.controlOf(&panel, boxes.port)) return boxes;
    throw TError("peer: " + device.instrument + " has no boxes for the address and port it connects to");
}

void TInventoryLoader::showArea() {
    if (fHiddenArea) fHiddenArea->show();
    fHiddenArea = nullptr;
}

bool TInventoryLoader::step(std::chrono::milliseconds budget) {
    QElapsedTimer clock;
    clock.start();
    try {
        while (fNext < fDevices.size()) {
            const TDeviceSpec& device = fDevices.at(fNext++);
            try {
                fPerform("load " + device.instrument);
                TInstrumentFrame* panel = fForm.newestPanel();
                if (!panel || panel->InstrumentName() != device.instrument)
                    throw TError("the instrument did not load");
                fLoaded << panel;
                if (!device.name.isEmpty() && panel->objectName() != device.name) {
                    // An unnamed device before it may have been numbered into this name.
                    if (TControlIndex::of(fForm).panel(device.name))
                        throw TError("name " + device.name + " is taken by a loaded panel");
                    panel->setDeviceName(device.name);
                }
                for (const QString& action : setUp(device, panel->objectName(), peerBoxes(*panel, device)))
                    performFor(device, action);
                // The warning of a port shared with another panel was about the default the
                // panel came with; the file gave it its own port or address, checked already.
                if (!device.port.isEmpty() || !device.address.isEmpty() || !device.peerPort.isEmpty())
                    panel->setStatusWarning(QString());
            } catch (const TError& error) {
                // Already placed at its key's line when one action of the set-up was refused.
                throw TError(error.text().startsWith(device.file + ':') ? error.text()
                                                                        : device.where + ": " + error.text());
            }
            if (clock.elapsed() >= budget.count()) break;
        }
    } catch (const TError&) {
        // Nothing of a wrong file stays: the panels go before anything started.
        for (const QPointer<TInstrumentFrame>& panel : std::as_const(fLoaded)) delete panel.data();
        fLoaded.clear();
        showArea();
        throw;
    }
    return fNext >= fDevices.size();
}

int TInventoryLoader::finish() {
    // Shown before the starts: a start clicks buttons a user sees.
    showArea();
    for (qsizetype i = 0; i < fDevices.size(); ++i) {
        const TDeviceSpec& device = fDevices.at(i);
        if (!device.start || !fLoaded.at(i)) continue;
        try {
            fPerform(startAction(fLoaded.at(i)->objectName()));
        } catch (const TError& error) {
            throw TError(device.where + ": " + error.text());
        }
    }
    return int(fDevices.size());
}

int TInventoryLoader::load(const QString& path) {
    begin(path);
    while (!step(std::chrono::milliseconds::max())) {
    }
    return finish();
}

namespace {

// One inventory loading across turns of the event loop; gone when done.
class TSlicedLoad : public QObject {
public:
    TSlicedLoad(TMainForm& form, TInventoryLoader::Perform perform, TInventoryLoader::Done done)
        : QObject(&form), fLoader(form, std::move(perform)), fDone(std::move(done)) {}

    void start(const QString& path) {
        // Detached: a pipe that never ends its wait must not hold the program's end either;
        // what it reads comes back only while this load is still there.
        QPointer<TSlicedLoad> self(this);
        QObject* context = QCoreApplication::instance();
        std::thread([self, path, context] {
            const TInventory::TText text = TInventory::readText(path);
            TPost::to(context, [self, path, text] {
                if (self) self->read(path, text);
            });
        }).detach();
    }

private:
    void read(const QString& path, const TInventory::TText& text) {
        try {
            fLoader.begin(path, text);
        } catch (const TError& error) {
            end(0, error.text());
            return;
        }
        QTimer::singleShot(0, this, [this] { next(); });
    }

    void next() {
        try {
            if (!fLoader.step(TInventoryLoader::kSlice)) {
                QTimer::singleShot(0, this, [this] { next(); });
                return;
            }
            end(fLoader.finish(), QString());
        } catch (const TError& error) {
            end(0, error.text());
        }
    }
    void end(int count, const QString& error) {
        deleteLater();
        fDone(count, error);
    }

    TInventoryLoader fLoader;
    TInventoryLoader::Done fDone;
};

}  // namespace

void TInventoryLoader::loadInSlices(TMainForm& form, Perform perform, const QString& path, Done done) {
    (new TSlicedLoad(form, std::move(perform), std::move(done)))->start(path);
}
