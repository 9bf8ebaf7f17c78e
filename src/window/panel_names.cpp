/*
 * Renames a newly loaded panel whose name another panel already holds to the lowest free numbered
 * form of that name.
 */
#include "window/panel_names.h"

#include "core/instrument_frame.h"

void TPanelNames::number(TInstrumentFrame& added, const Taken& taken) {
    const TNext next = TPanelNames::next(added.objectName(), taken);
    if (next.number > 0) added.setAutomationName(next.name, next.number);
}

TPanelNames::TNext TPanelNames::next(const QString& base, const Taken& taken) {
    if (!taken(base)) return {base, 0};
    // Numbering starts at 2, so with base and base2 taken the loop yields base3.
    int number = 2;
    while (taken(base + QString::number(number))) ++number;
    return {base + QString::number(number), number};
}
