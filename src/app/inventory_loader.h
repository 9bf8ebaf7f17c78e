#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "app/inventory.h"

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

    // Loads and starts the file's devices; returns how many. Throws TError holding
    // every error, one a line, when anything is wrong; then nothing stays loaded.
    int load(const QString& path);

    // What the file is checked against in this program.
    static TInventoryChecks checks(const TMainForm& form);
    // The actions that give the loaded panel its values, in order.
    static QStringList setUp(const TDeviceSpec& device, const QString& panel);
    // The action that starts it.
    static QString startAction(const QString& panel) { return "start " + panel; }

private:
    TMainForm& fForm;
    Perform fPerform;
};
