#pragma once

#include <QString>

// Gives a new control its name, the one tests and the automation find it by.
template <class W>
W* named(W* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}
