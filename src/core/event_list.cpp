/*
 * A read-only list view whose lines live in a TEventListModel, with process-wide default bounds
 * held in atomics. Entries appended on the UI thread go straight into the model after anything
 * already queued. Entries from other threads are queued under fLock and flushed as one batch
 * kBatchMs later. Entries longer than kShownLimit are cut with a note before being split into
 * lines.
 */
#include "core/event_list.h"

#include <QMetaObject>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include "core/event_list_model.h"
#include "platform/post.h"

std::atomic<int> TEventList::sDefaultCapacity{kDefaultCapacity};
std::atomic<qint64> TEventList::sDefaultMaxBytes{kDefaultMaxBytes};

TEventList::TEventList(QWidget* parent) : QListView(parent), fModel(new TEventListModel(this)) {
    setModel(fModel);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

TEventList::~TEventList() = default;

void TEventList::setDefaultCapacity(int aLines) {
    // Bounds below 1 become 1, for lines and bytes alike.
    sDefaultCapacity = qMax(1, aLines);
}

int TEventList::defaultCapacity() {
    return sDefaultCapacity;
}

void TEventList::setDefaultMaxBytes(qint64 aBytes) {
    sDefaultMaxBytes = qMax<qint64>(1, aBytes);
}

qint64 TEventList::defaultMaxBytes() {
    return sDefaultMaxBytes;
}

int TEventList::capacity() const {
    return fModel->capacity();
}

void TEventList::setCapacity(int aLines) {
    fModel->setCapacity(aLines);
}

QStringList TEventList::linesOf(const QString& aEntry) {
    // Line breaks as a text box takes them: CR LF, CR, LF or a paragraph separator.
    static const QRegularExpression kBreak(QStringLiteral("\r\n|[\r\n\u2029]"));
    if (aEntry.size() <= kShownLimit) return aEntry.split(kBreak);
    return (aEntry.left(kShownLimit) + TStringUtils::cutNote(aEntry.size())).split(kBreak);
}

void TEventList::append(const QString& aEntry) {
    // On the UI thread the entry shows at once, after whatever the threads queued before it.
    if (thread() == QThread::currentThread()) {
        flush();
        fModel->append(linesOf(aEntry));
        scrollToBottom();
        return;
    }
    // Joined with LF so flush can split it again. The ticket counts one entry and two bytes per
    // QChar, so 100 characters count as 200 bytes.
    QString shown = linesOf(aEntry).join('\n');
    const qint64 bytes = shown.size() * qint64(sizeof(QChar));
    bool first;
    {
        std::lock_guard lock(fLock);
        // Only the entry that finds the queue empty schedules a flush; later entries join that
        // batch until flush swaps the queue out.
        first = fPending.empty();
        fPending.emplace_back(std::move(shown), TBacklogTicket(1, bytes));
    }
    // One batch at a time: a flood costs a few repaints a second, not one a line.
    if (first) TPost::to(this, [this] { QTimer::singleShot(kBatchMs, this, [this] { flush(); }); });
}

void TEventList::flush() {
    std::vector<std::pair<QString, TBacklogTicket>> pending;
    {
        std::lock_guard lock(fLock);
        // Swapping under the lock and appending outside it lets other threads keep queueing while
        // the model grows.
        pending.swap(fPending);
    }
    if (pending.empty()) return;
    QStringList lines;
    for (const auto& [entry, ticket] : pending) lines << entry.split('\n');
    fModel->append(lines);
    scrollToBottom();
}

QStringList TEventList::lines() const {
    return fModel->lines();
}

void TEventList::setText(const QString& aText) {
    // Queued entries are flushed first, so they are cleared with the rest instead of landing after
    // the new text.
    flush();
    fModel->clear();
    fModel->append(linesOf(aText));
}

void TEventList::clear() {
    flush();
    fModel->clear();
}
