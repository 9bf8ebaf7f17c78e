#pragma once

#include <QObject>
#include <memory>
#include <utility>

#include "core/ui_backlog.h"
#include "platform/post.h"

// Runs work on the thread of receiver (the UI thread for a panel) without waiting
// for it, so a connection thread never blocks on the UI. Calls queued from one
// thread run in the order they were queued; none runs once receiver is gone.
// Each call counts on the backlog gauge, with aBytes for what it carries, until
// it has run or been dropped.
template <class Work>
void onUiThread(QObject* receiver, Work&& work, qint64 aBytes = 0) {
    auto ticket = std::make_shared<TBacklogTicket>(1, aBytes);
    TPost::to(receiver, [ticket = std::move(ticket), work = std::forward<Work>(work)]() mutable { work(); });
}
