#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <deque>

// One message in the traffic pane, as delivered.
struct TTrafficEntry {
    // "hh:nn:ss" at delivery.
    QString time;
    QString instrument;
    bool rx = false;
    // The notification's text, whole and raw.
    QString text;
    // A line about a fault played, drawn apart from the messages.
    bool fault = false;
};

// The lines of the traffic pane: at most capacity() of them, the oldest dropped
// first, so a run of days holds bounded memory.
class TTrafficModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn { ctTime, ctInstrument, ctDirection, ctMessage, ctCount };
    static constexpr int kDefaultCapacity = 100000;
    // The message column shows this much of a longer message, and its length.
    static constexpr qsizetype kShownLimit = 64 * 1024;

    explicit TTrafficModel(QObject* parent = nullptr);

    void append(QList<TTrafficEntry> aEntries);
    void clear();
    void setCapacity(int aCapacity);
    int capacity() const { return fCapacity; }

    const TTrafficEntry& entry(int aRow) const { return fEntries.at(static_cast<size_t>(aRow)); }
    // The pane line: "RX: " or "TX: ", the time, a blank and the printable text.
    static QString line(const TTrafficEntry& aEntry);
    QStringList lines() const;
    // The message column's text: printable, cut at kShownLimit.
    static QString shownMessage(const QString& aText);
    // The same for a text aLength characters long of which aText is the start.
    static QString shownMessage(const QString& aText, qsizetype aLength);
    // The pane line with the message as the column shows it.
    static QString shownLine(const TTrafficEntry& aEntry);
    // Every instrument that reported a line, in order of first appearance.
    const QStringList& instruments() const { return fInstruments; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void instrumentAdded(const QString& aInstrument);

private:
    void dropOldest(qsizetype aCount);

    std::deque<TTrafficEntry> fEntries;
    int fCapacity = kDefaultCapacity;
    QStringList fInstruments;
};
