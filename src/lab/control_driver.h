#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

// Acts on a control the way a user would, whatever panel it sits on. Knows the
// kinds of control the panels use; every action throws TError with the reason
// ("wrong kind", "no such item", "hidden control", "disabled control") when it cannot be done.
class TControlDriver {
public:
    // "button", "check", "radio", "radiogroup", "combo", "edit", "memo", "list",
    // "label"; empty for widgets that are not controls (panels, pictures, scroll areas).
    static QString kind(const QWidget* control);
    // The control's value on one line, control characters shown by name, cut as the
    // traffic pane cuts a message; the traffic pane's value is its line count.
    static QString value(const QWidget* control);
    // The control's text, line by line, as dump shows it.
    static QStringList text(const QWidget* control);

    static void set(QWidget* control, const QString& text);
    static void tick(QWidget* control, bool ticked);
    // An empty item selects a radio button given by itself.
    static void choose(QWidget* control, const QString& item);
    // Refuses a hidden button as well as a disabled one.
    static void click(QWidget* control);
};
