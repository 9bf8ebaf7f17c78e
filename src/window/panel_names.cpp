#include "window/panel_names.h"

#include "core/instrument_frame.h"

void TPanelNames::number(TInstrumentFrame& added, const std::function<bool(const QString&)>& taken) {
    const QString base = added.objectName();
    if (!taken(base)) return;
    int number = 2;
    while (taken(base + QString::number(number))) ++number;
    added.setAutomationName(base + QString::number(number), number);
}
