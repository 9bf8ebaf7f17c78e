/*
 * The constructor opens the file and starts one writer thread. add() appends each event to a
 * shared queue under the lock and wakes that thread; run() swaps the whole queue out and writes it
 * as JSON lines outside the lock, so adders wait only for the swap. close() sets the closing flag,
 * waits for the thread to write what is left, then closes the file; the destructor calls it too.
 */
#include "app/capture_writer.h"

#include <QFile>
#include <cerrno>
#include <cstring>

TCaptureWriter::TCaptureWriter(const QString& path) {
    fFile = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!fFile) {
        fError = QStringLiteral("cannot write capture %1: %2")
                     .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    fThread = std::thread([this] { run(); });
}

TCaptureWriter::~TCaptureWriter() {
    close();
}

void TCaptureWriter::add(const TTrafficEvent& event) {
    {
        std::lock_guard lock(fLock);
        // After close(), or when the file never opened, events are dropped here.
        if (fClosing || !fFile) return;
        fQueue.push_back(event);
    }
    fWake.notify_one();
}

void TCaptureWriter::close() {
    {
        std::lock_guard lock(fLock);
        fClosing = true;
    }
    fWake.notify_one();
    if (fThread.joinable()) fThread.join();
    if (fFile) std::fclose(fFile);
    fFile = nullptr;
}

void TCaptureWriter::run() {
    std::deque<TTrafficEvent> batch;
    for (;;) {
        {
            std::unique_lock lock(fLock);
            fWake.wait(lock, [this] { return fClosing || !fQueue.empty(); });
            // The wait only returns with the queue empty when closing, so everything queued before
            // close() is still written first.
            if (fQueue.empty()) return;
            batch.swap(fQueue);
        }
        for (const TTrafficEvent& event : batch) {
            const QByteArray line = event.toJsonLine();
            std::fwrite(line.constData(), 1, size_t(line.size()), fFile);
        }
        // Each batch reaches the system at once, so a run that is killed keeps whole lines.
        std::fflush(fFile);
        batch.clear();
    }
}
