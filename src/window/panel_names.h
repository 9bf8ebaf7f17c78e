#pragma once

#include <QString>
#include <functional>

class TInstrumentFrame;

// Automation names of panels of one instrument: the first keeps its name, the
// next ones get the lowest free number (BDAlarisInfusionPump2, ...).
class TPanelNames {
public:
    // taken: whether another loaded panel has the name.
    static void number(TInstrumentFrame& added, const std::function<bool(const QString&)>& taken);
};
