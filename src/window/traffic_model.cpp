/*
 * Holds the traffic pane's lines in a deque, newest at the back, and serves them as a six-column
 * table. append announces new instruments and devices before inserting the rows and adds each
 * line's weight to a running byte total. trim then drops lines from the front until both the line
 * cap and the byte cap hold; setCapacity and setMaxBytes trim at once as well. The static helpers
 * build the text forms that data, lines and the view share: direction, peer, printable and cut
 * message, and the pane line.
 */
#include "window/traffic_model.h"

#include <QColor>
#include <algorithm>

#include "core/line_cost.h"
#include "core/string_utils.h"

namespace {

const QColor kReceived(0x1f, 0x4e, 0xa8);
const QColor kSent(0x1e, 0x7b, 0x34);
const QColor kFault(0xb0, 0x00, 0x20);
const QColor kNote(0x6b, 0x6b, 0x6b);
const QString kNone = QStringLiteral("-");

}  // namespace

TTrafficModel::TTrafficModel(QObject* parent) : QAbstractTableModel(parent) {}

TTrafficEntry TTrafficModel::entryOf(QString aTime, QString aInstrument, bool aRx, const QString& aText,
                                     bool aFault) {
    // Only the first kShownLimit characters are kept, but length records the whole, so the cut
    // note can give the true size.
    return {std::move(aTime), std::move(aInstrument), aRx, aText.left(kShownLimit), aText.size(), aFault};
}

TTrafficEntry TTrafficModel::entryOf(QString aTime, QString aInstrument, bool aRx, const QString& aText,
                                     const TTrafficOrigin& aOrigin) {
    TTrafficEntry entry = entryOf(std::move(aTime), std::move(aInstrument), aRx, aText, aOrigin.fault);
    entry.onWire = aOrigin.onWire;
    entry.device = aOrigin.panel;
    entry.peerAddress = aOrigin.peerAddress;
    entry.peerPort = aOrigin.peerPort;
    // A note keeps no bytes and a byte count of 0.
    if (entry.onWire) {
        entry.bytes = aOrigin.bytes.left(kShownBytes);
        entry.byteCount = aOrigin.bytes.size();
    }
    return entry;
}

qint64 TTrafficModel::weight(const TTrafficEntry& aEntry) {
    // The assert holds the flat kLineCost charged per line above twice the struct's own size.
    // Example: a time of 8 characters, a text of 100 and an address of 9 weigh 117 × 2 bytes, plus
    // the wire bytes, plus kLineCost.
    static_assert(sizeof(TTrafficEntry) < kLineCost / 2);
    // The instrument's and the device's names are the panel's own, shared by all its lines; a
    // peer's address may be made for each message, so it counts.
    return (aEntry.time.size() + aEntry.text.size() + aEntry.peerAddress.size()) * qint64(sizeof(QChar)) +
           aEntry.bytes.size() + kLineCost;
}

void TTrafficModel::append(QList<TTrafficEntry> aEntries) {
    if (aEntries.isEmpty()) return;
    // A batch larger than the cap keeps only its newest lines.
    if (aEntries.size() > fCapacity) aEntries.remove(0, aEntries.size() - fCapacity);
    for (const TTrafficEntry& each : aEntries) {
        if (!fInstruments.contains(each.instrument)) {
            fInstruments << each.instrument;
            emit instrumentAdded(each.instrument);
        }
        // A ward has thousands of devices: a set, so a batch costs no search of the list each line.
        if (!each.device.isEmpty() && !fKnownDevices.contains(each.device)) {
            fKnownDevices.insert(each.device);
            fDevices << each.device;
            emit deviceAdded(each.device, each.instrument);
        }
    }
    // Rows go at the end, and the begin and end calls bracket the pushes so views see the
    // insertion. The trim that follows removes rows from the front as a separate change.
    const int first = rowCount();
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(aEntries.size()) - 1);
    for (TTrafficEntry& each : aEntries) {
        fBytes += weight(each);
        fEntries.push_back(std::move(each));
    }
    endInsertRows();
    trim();
}

void TTrafficModel::dropOldest(qsizetype aCount) {
    beginRemoveRows(QModelIndex(), 0, static_cast<int>(aCount) - 1);
    // Weights are taken before the erase, while the entries still exist, so fBytes stays equal to
    // the sum over the lines that remain.
    for (qsizetype i = 0; i < aCount; ++i) fBytes -= weight(fEntries[size_t(i)]);
    fEntries.erase(fEntries.begin(), fEntries.begin() + aCount);
    fDropped += aCount;
    endRemoveRows();
}

void TTrafficModel::clear() {
    beginResetModel();
    // fDropped and the instrument and device lists are left as they are, so names seen before are
    // not announced again.
    fEntries.clear();
    fBytes = 0;
    endResetModel();
}

void TTrafficModel::setCapacity(int aCapacity) {
    // Zero or a negative value becomes 1.
    fCapacity = std::max(aCapacity, 1);
    trim();
}

void TTrafficModel::setMaxBytes(qint64 aBytes) {
    fMaxBytes = std::max<qint64>(aBytes, 1);
    trim();
}

void TTrafficModel::trim() {
    // First the lines beyond the count cap go, then further old lines while the rest still weighs
    // too much. Example: 5 lines of weight 100 (500 in all), capacity 3, max 150. over starts at
    // 2, leaving 300; the loop reaches 200 at over 3 and 100 at over 4, so 4 lines go in one
    // removal.
    qsizetype over = std::max<qsizetype>(0, static_cast<qsizetype>(fEntries.size()) - fCapacity);
    qint64 bytes = fBytes;
    for (qsizetype i = 0; i < over; ++i) bytes -= weight(fEntries[size_t(i)]);
    // over + 1 < size keeps the newest line even when it alone weighs more than fMaxBytes.
    for (; bytes > fMaxBytes && over + 1 < qsizetype(fEntries.size()); ++over)
        bytes -= weight(fEntries[size_t(over)]);
    if (over > 0) dropOldest(over);
}

QString TTrafficModel::line(const TTrafficEntry& aEntry) {
    return line(direction(aEntry.rx, aEntry.onWire), aEntry.time, aEntry.device,
                peer(aEntry.peerAddress, aEntry.peerPort), shownMessage(aEntry.text, aEntry.length));
}

QString TTrafficModel::line(const QString& aDirection, const QString& aTime, const QString& aDevice,
                            const QString& aPeer, const QString& aShown) {
    // Device names hold no blank and a peer is one word, so the text starts at the fifth field.
    return aDirection + QStringLiteral(": ") + aTime + ' ' + (aDevice.isEmpty() ? kNone : aDevice) + ' ' +
           (aPeer.isEmpty() ? kNone : aPeer) + ' ' + aShown;
}

QString TTrafficModel::direction(bool aRx, bool aOnWire) {
    if (!aOnWire) return QStringLiteral("Note");
    return aRx ? QStringLiteral("RX") : QStringLiteral("TX");
}

QString TTrafficModel::peer(const QString& aAddress, quint16 aPort) {
    if (aAddress.isEmpty()) return {};
    const QString host = aAddress.contains(':') ? '[' + aAddress + ']' : aAddress;
    return aPort == 0 ? host : host + ':' + QString::number(aPort);
}

QString TTrafficModel::printable(const QString& aText) {
    // Only a text holding DEL is copied and rewritten; any other is returned as printable made it.
    const QString shown = TStringUtils::printable(aText);
    // DEL draws as an empty box; the trace logs keep it as it is.
    return shown.contains(QChar(0x7F)) ? QString(shown).replace(QChar(0x7F), QStringLiteral("[DEL]")) : shown;
}

QStringList TTrafficModel::lines() const {
    QStringList all;
    all.reserve(static_cast<qsizetype>(fEntries.size()));
    for (const TTrafficEntry& each : fEntries) all << line(each);
    return all;
}

QString TTrafficModel::shownMessage(const QString& aText, qsizetype aLength) {
    // Example: a stored text cut at kShownLimit, with a length twice that, returns its printable
    // first kShownLimit characters plus the cut note for the whole length. A short text without
    // control characters returns unchanged.
    const qsizetype whole = aLength < 0 ? aText.size() : aLength;
    const QString shown = printable(aText.left(kShownLimit));
    if (shown.size() <= kShownLimit && whole <= kShownLimit) return shown;
    // Control characters grow fivefold when named; the cell stays at the limit all the same.
    return shown.left(kShownLimit) + TStringUtils::cutNote(whole);
}

int TTrafficModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(fEntries.size());
}

int TTrafficModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ctCount;
}

QVariant TTrafficModel::data(const QModelIndex& index, int role) const {
    // Rows past the end get an empty variant instead of reaching entry's bounds-checked at.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const TTrafficEntry& shown = entry(index.row());
    // A fault's colour wins over the note colour and the direction colours.
    if (role == Qt::ForegroundRole)
        return shown.fault ? kFault : !shown.onWire ? kNote : shown.rx ? kReceived : kSent;
    if (role == kNoteRole) return !shown.onWire;
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
        case ctTime:
            return shown.time;
        case ctInstrument:
            return shown.instrument;
        case ctDevice:
            return shown.device;
        case ctPeer:
            return peer(shown.peerAddress, shown.peerPort);
        case ctDirection:
            return direction(shown.rx, shown.onWire);
        default:
            return shownMessage(shown.text, shown.length);
    }
}

QVariant TTrafficModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const QStringList kTitles{QStringLiteral("Time"),   QStringLiteral("Instrument"),
                                     QStringLiteral("Device"), QStringLiteral("Peer"),
                                     QStringLiteral("Dir"),    QStringLiteral("Message")};
    // value gives an empty title for a section outside the six.
    return kTitles.value(section);
}
