/*
 * Moves traffic events from any thread to a file through a queue and one writer thread. add
 * appends under fLock and counts each event's weight; run swaps the whole queue out, writes it
 * without the lock and flushes. fRoom holds back adders off the UI thread while the queue is at
 * its bound, fWake rouses the writer, and fDrained tells closeBy when the queue and the batch are
 * done.
 */
#include "lab/capture_writer.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <cerrno>
#include <cstring>

#include "platform/clock.h"
#include "window/traffic_model.h"

namespace {

// With no application object, no thread counts as the UI thread, so every adder may wait.
bool onUiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}  // namespace

std::atomic<qint64> TCaptureWriter::sDefaultMaxQueued{kDefaultMaxQueuedBytes};

void TCaptureWriter::setDefaultMaxQueuedBytes(qint64 bytes) {
    // A bound of at least 1 lets an empty queue (0 bytes) always take the next event; with 0, the
    // wait in add would never end.
    sDefaultMaxQueued = std::max<qint64>(1, bytes);
}

TCaptureWriter::TCaptureWriter(const QString& path)
    : fOwnsFile(true), fFormat(&TTrafficEvent::toJsonLine), fMaxQueued(sDefaultMaxQueued) {
    fFile = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!fFile) {
        fError = QStringLiteral("cannot write capture %1: %2")
                     .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    fThread = std::thread([this] { run(); });
}

TCaptureWriter::TCaptureWriter(std::FILE* stream, Format format)
    : fFile(stream), fFormat(std::move(format)), fMaxQueued(sDefaultMaxQueued) {
    fThread = std::thread([this] { run(); });
}

TCaptureWriter::~TCaptureWriter() {
    close();
}

QByteArray TCaptureWriter::paneLine(const TTrafficEvent& event) {
    return TTrafficModel::line(event.paneDirection(), TClock::timeOfDay(event.time, ':'), event.panel,
                               TTrafficModel::peer(event.peerAddress, event.peerPort), event.text)
               .toLocal8Bit() +
           '\n';
}

void TCaptureWriter::add(const TTrafficEvent& event) {
    {
        std::unique_lock lock(fLock);
        // The UI thread never waits on the disk: the window would freeze with it.
        if (!onUiThread())
            fRoom.wait(lock, [this] { return fClosing || !fFile || fQueuedBytes < fMaxQueued; });
        // Once closing has begun, or when the file never opened, the event is dropped; the wait
        // above ends on these same conditions.
        if (fClosing || !fFile) return;
        fQueue.push_back(event);
        // The bound is checked before adding, so a single event larger than the bound still enters
        // an empty queue.
        fQueuedBytes += event.weight();
    }
    fWake.notify_one();
}

void TCaptureWriter::close() {
    closeBy(std::chrono::steady_clock::time_point::max());
}

bool TCaptureWriter::closeBy(std::chrono::steady_clock::time_point deadline) {
    {
        std::unique_lock lock(fLock);
        fClosing = true;
        fWake.notify_one();
        fRoom.notify_all();
        // On timeout this returns with the writer thread still running and the file still open.
        if (!fDrained.wait_until(lock, deadline, [this] { return fQueue.empty() && !fWriting; }))
            return false;
    }
    if (fThread.joinable()) fThread.join();
    if (fFile) {
        if (fOwnsFile)
            std::fclose(fFile);
        else
            std::fflush(fFile);
    }
    fFile = nullptr;
    return true;
}

void TCaptureWriter::run() {
    std::deque<TTrafficEvent> batch;
    for (;;) {
        {
            std::unique_lock lock(fLock);
            fWriting = false;
            if (fQueue.empty()) fDrained.notify_all();
            fWake.wait(lock, [this] { return fClosing || !fQueue.empty(); });
            // The thread returns only when closing has begun and nothing is left to write.
            if (fQueue.empty()) return;
            batch.swap(fQueue);
            // The count drops to 0 as the batch is taken, so waiting adders can go on while it is
            // written.
            fQueuedBytes = 0;
            fWriting = true;
        }
        fRoom.notify_all();
        for (const TTrafficEvent& event : batch) {
            const QByteArray line = fFormat(event);
            std::fwrite(line.constData(), 1, size_t(line.size()), fFile);
        }
        // Each batch reaches the system at once, so a run that is killed keeps whole lines.
        std::fflush(fFile);
        batch.clear();
    }
}
