/*
 * Holds a panel's event lines in a deque as a list model bounded by a line count and by a byte
 * weight. append() adds the newest lines as rows, then trim() drops rows from the front until both
 * bounds hold. setCapacity() and setMaxBytes() call trim() too, so a lowered bound applies at
 * once. fBytes is the running sum of weight() over fLines and changes with every insert and
 * removal.
 */
#include "core/event_list_model.h"

#include <algorithm>

#include "core/event_list.h"
#include "core/line_cost.h"

TEventListModel::TEventListModel(QObject* parent)
    : QAbstractListModel(parent),
      fCapacity(TEventList::defaultCapacity()),
      fMaxBytes(TEventList::defaultMaxBytes()) {}

qint64 TEventListModel::weight(const QString& aLine) {
    // Two bytes per UTF-16 character plus kLineCost, so even an empty line counts against
    // maxBytes.
    return aLine.size() * qint64(sizeof(QChar)) + kLineCost;
}

void TEventListModel::setCapacity(int aLines) {
    fCapacity = std::max(1, aLines);
    trim();
}

void TEventListModel::setMaxBytes(qint64 aBytes) {
    fMaxBytes = std::max<qint64>(1, aBytes);
    trim();
}

void TEventListModel::append(const QStringList& aLines) {
    // Only the newest lines that fit would stay, so the rest never become rows.
    const qsizetype first = std::max<qsizetype>(0, aLines.size() - fCapacity);
    if (first == aLines.size()) return;
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row + int(aLines.size() - first) - 1);
    for (qsizetype i = first; i < aLines.size(); ++i) {
        fBytes += weight(aLines[i]);
        fLines.push_back(aLines[i]);
    }
    endInsertRows();
    trim();
}

void TEventListModel::trim() {
    qsizetype over = std::max<qsizetype>(0, qsizetype(fLines.size()) - fCapacity);
    qint64 bytes = fBytes;
    for (qsizetype i = 0; i < over; ++i) bytes -= weight(fLines[size_t(i)]);
    // The byte loop stops with one line left, so a single line heavier than maxBytes is still
    // kept.
    for (; bytes > fMaxBytes && over + 1 < qsizetype(fLines.size()); ++over)
        bytes -= weight(fLines[size_t(over)]);
    if (over == 0) return;
    beginRemoveRows(QModelIndex(), 0, int(over) - 1);
    fLines.erase(fLines.begin(), fLines.begin() + over);
    fBytes = bytes;
    endRemoveRows();
}

void TEventListModel::clear() {
    beginResetModel();
    fLines.clear();
    fBytes = 0;
    endResetModel();
}

QStringList TEventListModel::lines() const {
    return QStringList(fLines.begin(), fLines.end());
}

int TEventListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(fLines.size());
}

QVariant TEventListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
    // Laying out a line costs by its length, and no row shows more than this.
    return fLines[size_t(index.row())].left(kShownWidth);
}
