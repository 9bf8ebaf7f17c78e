#pragma once

#include <QMetaObject>
#include <QObject>
#include <utility>

// Runs work on the thread of receiver (the UI thread for a panel) without waiting
// for it, so a connection thread never blocks on the UI. Calls queued from one
// thread run in the order they were queued; none runs once receiver is gone.
template <class Work>
void onUiThread(QObject* receiver, Work&& work) {
    QMetaObject::invokeMethod(receiver, std::forward<Work>(work), Qt::QueuedConnection);
}
