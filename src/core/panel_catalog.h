#pragma once

#include <QObject>
#include <QString>
#include <QWidget>

class TInstrumentFrame;

// What the window and the inventory ask of the simulators. The one that knows them
// all stands above both and hands its catalog down.
class TPanelCatalog {
public:
    virtual ~TPanelCatalog() = default;

    // The new panel placed in the container, or null when the name has no simulator.
    virtual TInstrumentFrame* newPanel(const QString& aName, QWidget* aParent, QObject* AOwner) const = 0;
    // True when the name has a simulator in this build.
    virtual bool simulates(const QString& aName) const = 0;
    // True for a device family without a simulator that a Replay stands in for.
    virtual bool replays(const QString& aFamily) const = 0;
    // A Replay panel carrying the family's name, placed in the container.
    virtual TInstrumentFrame* newReplay(const QString& aFamily, QWidget* aParent, QObject* AOwner) const = 0;
};
