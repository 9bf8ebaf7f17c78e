#pragma once

#include <QList>

class TInstrumentFrame;

// Automation names of panels of one instrument: the first keeps its name, the
// next ones get the lowest free number (BDAlarisInfusionPump2, ...).
class TPanelNames {
public:
    static void number(TInstrumentFrame& added, const QList<TInstrumentFrame*>& loaded);
};
