#include "core/event_list.h"

#include <QMetaObject>
#include <QThread>

#include "core/ui_backlog.h"

std::atomic<int> TEventList::sDefaultCapacity{kDefaultCapacity};

namespace {

qint64 sizeOf(const QString& aLine) {
    return aLine.size() * qint64(sizeof(QChar));
}

}  // namespace

TEventList::TEventList(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setMaximumBlockCount(sDefaultCapacity);
}

TEventList::~TEventList() {
    std::lock_guard lock(fLock);
    TUiBacklog::done(fPending.size(), fPendingBytes);
}

void TEventList::setDefaultCapacity(int aLines) {
    sDefaultCapacity = qMax(1, aLines);
}

int TEventList::defaultCapacity() {
    return sDefaultCapacity;
}

void TEventList::setCapacity(int aLines) {
    setMaximumBlockCount(qMax(1, aLines));
}

void TEventList::append(const QString& aLine) {
    // On the UI thread the line shows at once, after whatever the threads queued before it.
    if (thread() == QThread::currentThread()) {
        flush();
        appendPlainText(aLine);
        return;
    }
    bool first;
    {
        std::lock_guard lock(fLock);
        first = fPending.isEmpty();
        fPending << aLine;
        fPendingBytes += sizeOf(aLine);
        TUiBacklog::add(1, sizeOf(aLine));
    }
    // One queued flush per batch: a flood costs one repaint, not one a line.
    if (first)
        QMetaObject::invokeMethod(
            this, [this] { flush(); }, Qt::QueuedConnection);
}

void TEventList::flush() {
    QStringList lines;
    qint64 bytes;
    {
        std::lock_guard lock(fLock);
        lines.swap(fPending);
        bytes = std::exchange(fPendingBytes, 0);
    }
    if (lines.isEmpty()) return;
    // Only the last capacity() lines would stay, so the rest never reach the document.
    const qsizetype skip = qMax<qsizetype>(0, lines.size() - capacity());
    appendPlainText(lines.mid(skip).join('\n'));
    TUiBacklog::done(lines.size(), bytes);
}
