#pragma once

#include <QListView>
#include <QStringList>
#include <atomic>
#include <mutex>
#include <vector>

#include "core/string_utils.h"
#include "core/ui_backlog.h"

class TEventListModel;

// A read-only list of a panel's events, one line each, holding no more than
// capacity() lines and maxBytes() of text (the oldest go first). append() may be
// called from any thread; lines gather and reach the list in one batch, the way
// the traffic pane takes its own, and only the rows in sight are drawn.
class TEventList : public QListView {
    Q_OBJECT
public:
    static constexpr int kDefaultCapacity = 10000;
    static constexpr qint64 kDefaultMaxBytes = 16 * 1024 * 1024;
    // An entry longer than this shows its start and its length.
    static constexpr qsizetype kShownLimit = TStringUtils::kShownLimit;
    // What a panel that lists its reads takes in one read, so an entry with its
    // time stamp stays under kShownLimit and is shown whole.
    static constexpr qsizetype kReadPiece = kShownLimit - 1024;
    // How long lines from other threads gather before they are shown.
    static constexpr int kBatchMs = 50;

    explicit TEventList(QWidget* parent = nullptr);
    ~TEventList() override;

    // The bounds every list made from now on takes; the program sets them from its settings.
    static void setDefaultCapacity(int aLines);
    static int defaultCapacity();
    static void setDefaultMaxBytes(qint64 aBytes);
    static qint64 defaultMaxBytes();
    int capacity() const;
    void setCapacity(int aLines);

    // One entry; its line breaks start new lines.
    void append(const QString& aEntry);
    // The lines shown, and their text joined by line breaks (UI thread).
    QStringList lines() const;
    QString text() const { return lines().join('\n'); }
    // Replaces every line, as typing into the box would.
    void setText(const QString& aText);
    void clear();

private:
    void flush();
    static QStringList linesOf(const QString& aEntry);

    TEventListModel* fModel;
    std::mutex fLock;
    std::vector<std::pair<QString, TBacklogTicket>> fPending;
    static std::atomic<int> sDefaultCapacity;
    static std::atomic<qint64> sDefaultMaxBytes;
};
