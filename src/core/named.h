#pragma once

#include <QLatin1String>

// Gives a new control its name, the one tests and the automation find it by.
template <class W>
W* named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}
