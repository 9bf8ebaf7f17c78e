#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

#include "core/instrument_frame.h"
#include "lab/inventory.h"

class TInstrumentFrame;
class TMainForm;

// Loads the devices of an inventory into the window, each through the actions a
// user's script would run (load, set, choose, faults, tick, start), so a device
// from a file is the same as one set up by hand. All or nothing: the file is
// checked whole first, and when an action is refused, the panels it loaded go again.
class TInventoryLoader {
public:
    // Carries out one action; throws TError when it cannot.
    using Perform = std::function<void(const QString& action)>;

    TInventoryLoader(TMainForm& form, Perform perform);
    ~TInventoryLoader() { showArea(); }
    TInventoryLoader(const TInventoryLoader&) = delete;
    TInventoryLoader& operator=(const TInventoryLoader&) = delete;

    // Called with the number of devices, or with the error text (then nothing stays loaded).
    using Done = std::function<void(int count, const QString& error)>;
    // The most a turn of the event loop spends loading, so the window stays responsive
    // and what each panel posts is taken before the next panel adds to it.
    static constexpr std::chrono::milliseconds kSlice{50};

    // Loads and starts the file's devices; returns how many. Throws TError holding
    // every error, one a line, when anything is wrong; then nothing stays loaded.
    int load(const QString& path);
    // The same in slices of kSlice, each in a turn of the event loop of its own, the file
    // read on a thread of its own first: a pipe no one writes holds neither the window nor
    // the other actions' answers.
    static void loadInSlices(TMainForm& form, Perform perform, const QString& path, Done done);

    // The steps of a load: read and check the file, load devices until the time is
    // up (true when all are loaded), start them. Throw TError as load() does.
    void begin(const QString& path);
    // The same with the file's text read already.
    void begin(const QString& path, const TInventory::TText& text);
    bool step(std::chrono::milliseconds budget);
    int finish();

    // What the file is checked against in this program.
    static TInventoryChecks checks(const TMainForm& form);
    // The boxes a client panel takes its peer's address and port in.
    struct TPeerBoxes {
        QString address = QStringLiteral("eIP");
        QString port = QStringLiteral("ePort");
    };
    // The actions that give the loaded panel its values, in order.
    static QStringList setUp(const TDeviceSpec& device, const QString& panel, const TPeerBoxes& peerBoxes);
    static QStringList setUp(const TDeviceSpec& device, const QString& panel) {
        return setUp(device, panel, TPeerBoxes());
    }
    // The action that starts it.
    static QString startAction(const QString& panel) { return "start " + panel; }

private:
    TMainForm& fForm;
    Perform fPerform;
    QList<TDeviceSpec> fDevices;
    qsizetype fNext = 0;
    QList<QPointer<TInstrumentFrame>> fLoaded;
    // The instrument area, while the load keeps it hidden.
    QPointer<QWidget> fHiddenArea;
    void showArea();
    // Which of its boxes the panel connects by; throws TError when it has none.
    TPeerBoxes peerBoxes(TInstrumentFrame& panel, const TDeviceSpec& device);
    // Runs one action of a device's set-up; a refusal names the key of the file that asked for it.
    void performFor(const TDeviceSpec& device, const QString& action);
};
