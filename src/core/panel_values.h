#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QObject>
#include <QPlainTextEdit>
#include <functional>
#include <initializer_list>

#include "core/snapshot.h"

// The panel values that replies read, kept by the UI thread in a snapshot: read
// from the controls once at the start and again whenever a watched control
// changes. Connection threads copy them whole with get().
template <class T>
class TPanelValues {
public:
    explicit TPanelValues(std::function<T()> aRead) : fRead(std::move(aRead)) {}

    // Refreshes whenever one of the controls changes; context ends the connections.
    void watch(QObject* aContext, std::initializer_list<QWidget*> aControls) {
        for (QWidget* control : aControls) watchOne(aContext, control);
        refresh();
    }

    // Runs on the UI thread. While held, refresh() waits for release(), so values
    // that change together reach the snapshot together.
    void refresh() {
        if (fHeld == 0) fSnapshot.set(fRead());
    }
    void hold() { ++fHeld; }
    void release() {
        --fHeld;
        refresh();
    }

    T get() const { return fSnapshot.get(); }

private:
    void watchOne(QObject* aContext, QWidget* aControl) {
        auto refreshing = [this] { refresh(); };
        if (auto* box = qobject_cast<QLineEdit*>(aControl))
            QObject::connect(box, &QLineEdit::textChanged, aContext, refreshing);
        else if (auto* list = qobject_cast<QComboBox*>(aControl))
            QObject::connect(list, &QComboBox::currentTextChanged, aContext, refreshing);
        else if (auto* button = qobject_cast<QAbstractButton*>(aControl))
            QObject::connect(button, &QAbstractButton::toggled, aContext, refreshing);
        else if (auto* memo = qobject_cast<QPlainTextEdit*>(aControl))
            QObject::connect(memo, &QPlainTextEdit::textChanged, aContext, refreshing);
    }

    std::function<T()> fRead;
    TSnapshot<T> fSnapshot;
    int fHeld = 0;
};
