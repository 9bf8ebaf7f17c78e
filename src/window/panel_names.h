#pragma once

#include <QString>
#include <functional>

class TInstrumentFrame;

// Automation names of panels of one instrument: the first keeps its name, the
// next ones get the lowest free number (BDAlarisInfusionPump2, ...).
class TPanelNames {
public:
    using Taken = std::function<bool(const QString&)>;
    // taken: whether another loaded panel has the name.
    static void number(TInstrumentFrame& added, const Taken& taken);

    // The name the next panel whose own name is base gets, and its number (0: base itself).
    struct TNext {
        QString name;
        int number = 0;
    };
    static TNext next(const QString& base, const Taken& taken);
};
