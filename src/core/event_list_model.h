#pragma once

#include <QAbstractListModel>
#include <QStringList>
#include <deque>

// The lines of a panel's event list: at most capacity() of them and maxBytes()
// of text, the oldest dropped first.
class TEventListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The characters of a line a row shows.
    static constexpr qsizetype kShownWidth = 4096;

    explicit TEventListModel(QObject* parent = nullptr);

    void setCapacity(int aLines);
    int capacity() const { return fCapacity; }
    void setMaxBytes(qint64 aBytes);
    qint64 maxBytes() const { return fMaxBytes; }
    qint64 bytes() const { return fBytes; }

    void append(const QStringList& aLines);
    void clear();
    QStringList lines() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    static qint64 weight(const QString& aLine);
    void trim();

    std::deque<QString> fLines;
    int fCapacity;
    qint64 fMaxBytes;
    qint64 fBytes = 0;
};
