/*
 * Gives a newly added panel a numbered automation name when another loaded panel already has its
 * name, using the lowest free suffix from 2 up; for example, with Pump and Pump2 taken it becomes
 * Pump3.
 */
#include "app/panel_names.h"

#include <QSet>

#include "core/instrument_frame.h"

void TPanelNames::number(TInstrumentFrame& added, const QList<TInstrumentFrame*>& loaded) {
    QSet<QString> taken;
    for (const TInstrumentFrame* panel : loaded)
        if (panel != &added) taken.insert(panel->objectName());
    const QString base = added.objectName();
    if (!taken.contains(base)) return;
    int number = 2;
    while (taken.contains(base + QString::number(number))) ++number;
    added.setAutomationName(base + QString::number(number), number);
}
