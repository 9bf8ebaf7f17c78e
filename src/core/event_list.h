#pragma once

#include <QPlainTextEdit>
#include <QStringList>
#include <atomic>
#include <mutex>

// A read-only list of a panel's events, one line each, holding no more than
// capacity() lines (the oldest go first). append() may be called from any thread;
// lines gather and reach the box in one queued flush, the way the traffic pane
// batches its own.
class TEventList : public QPlainTextEdit {
public:
    static constexpr int kDefaultCapacity = 10000;

    explicit TEventList(QWidget* parent = nullptr);
    ~TEventList() override;

    // The cap every list made from now on takes; the window sets it from its settings.
    static void setDefaultCapacity(int aLines);
    static int defaultCapacity();
    int capacity() const { return maximumBlockCount(); }
    void setCapacity(int aLines);

    void append(const QString& aLine);

private:
    void flush();

    std::mutex fLock;
    QStringList fPending;
    qint64 fPendingBytes = 0;
    static std::atomic<int> sDefaultCapacity;
};
