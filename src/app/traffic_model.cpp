/*
 * Holds the traffic pane's entries in a deque capped at fCapacity and exposes them as a
 * four-column table. Both append and setCapacity drop the oldest rows so the total never exceeds
 * the cap. append also records instruments on first sight before inserting the new rows at the
 * end. The static helpers build printable pane lines, and shownMessage cuts long messages at
 * kShownLimit with a note giving the full length.
 */
#include "app/traffic_model.h"

#include <QColor>
#include <algorithm>

#include "core/string_utils.h"

namespace {

const QColor kReceived(0x1f, 0x4e, 0xa8);
const QColor kSent(0x1e, 0x7b, 0x34);
const QColor kFault(0xb0, 0x00, 0x20);

}  // namespace

TTrafficModel::TTrafficModel(QObject* parent) : QAbstractTableModel(parent) {}

void TTrafficModel::append(QList<TTrafficEntry> aEntries) {
    if (aEntries.isEmpty()) return;
    // A batch larger than the cap keeps only its newest lines.
    if (aEntries.size() > fCapacity) aEntries.remove(0, aEntries.size() - fCapacity);
    // Example: with capacity 10, 8 held and 5 added, over = 3, so the three oldest rows go before
    // the five new ones arrive, leaving 10.
    const qsizetype over = static_cast<qsizetype>(fEntries.size()) + aEntries.size() - fCapacity;
    if (over > 0) dropOldest(over);
    // Instruments are recorded, and instrumentAdded emitted, before the rows that carry them are
    // inserted.
    for (const TTrafficEntry& added : aEntries)
        if (!fInstruments.contains(added.instrument)) {
            fInstruments << added.instrument;
            emit instrumentAdded(added.instrument);
        }
    const int first = rowCount();
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(aEntries.size()) - 1);
    for (TTrafficEntry& added : aEntries) fEntries.push_back(std::move(added));
    endInsertRows();
}

void TTrafficModel::dropOldest(qsizetype aCount) {
    // aCount must not exceed the row count; both callers pass only the excess over capacity.
    beginRemoveRows(QModelIndex(), 0, static_cast<int>(aCount) - 1);
    fEntries.erase(fEntries.begin(), fEntries.begin() + aCount);
    endRemoveRows();
}

void TTrafficModel::clear() {
    beginResetModel();
    // fInstruments is left as is, so instruments() still lists every instrument seen before the
    // clear.
    fEntries.clear();
    endResetModel();
}

void TTrafficModel::setCapacity(int aCapacity) {
    // A capacity below 1 becomes 1.
    fCapacity = std::max(aCapacity, 1);
    const qsizetype over = static_cast<qsizetype>(fEntries.size()) - fCapacity;
    if (over > 0) dropOldest(over);
}

QString TTrafficModel::line(const TTrafficEntry& aEntry) {
    return (aEntry.rx ? QStringLiteral("RX: ") : QStringLiteral("TX: ")) + aEntry.time + ' ' +
           TStringUtils::printable(aEntry.text);
}

QStringList TTrafficModel::lines() const {
    QStringList all;
    all.reserve(static_cast<qsizetype>(fEntries.size()));
    for (const TTrafficEntry& each : fEntries) all << line(each);
    return all;
}

QString TTrafficModel::shownMessage(const QString& aText) {
    // The full size is passed as the length, so the note reports the real length.
    return shownMessage(aText, aText.size());
}

QString TTrafficModel::shownMessage(const QString& aText, qsizetype aLength) {
    const QString shown = TStringUtils::printable(aText.left(kShownLimit));
    // A text that stays within the limit after naming its control characters, and was not cut, is
    // returned as it is.
    if (shown.size() <= kShownLimit && aLength <= kShownLimit) return shown;
    // Control characters grow fivefold when named; the cell stays at the limit all the same.
    return shown.left(kShownLimit) + QStringLiteral(" \u2026 (%1 characters in all)").arg(aLength);
}

QString TTrafficModel::shownLine(const TTrafficEntry& aEntry) {
    return (aEntry.rx ? QStringLiteral("RX: ") : QStringLiteral("TX: ")) + aEntry.time + ' ' +
           shownMessage(aEntry.text);
}

int TTrafficModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(fEntries.size());
}

int TTrafficModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ctCount;
}

QVariant TTrafficModel::data(const QModelIndex& index, int role) const {
    // A row past the end yields an empty value for every role.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const TTrafficEntry& shown = entry(index.row());
    // A fault line takes the fault colour whatever its direction.
    if (role == Qt::ForegroundRole) return shown.fault ? kFault : shown.rx ? kReceived : kSent;
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
        case ctTime:
            return shown.time;
        case ctInstrument:
            return shown.instrument;
        case ctDirection:
            return shown.rx ? QStringLiteral("RX") : QStringLiteral("TX");
        default:
            return shownMessage(shown.text);
    }
}

QVariant TTrafficModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const QStringList kTitles{QStringLiteral("Time"), QStringLiteral("Instrument"),
                                     QStringLiteral("Dir"), QStringLiteral("Message")};
    // A section outside the four titles gets an empty string.
    return kTitles.value(section);
}
