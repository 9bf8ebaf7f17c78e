#pragma once

#include <QApplication>

// Catches what escapes an event handler, reports it, and lets the program go on.
class TApplication : public QApplication {
    Q_OBJECT
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override;
};
