/*
 * Decides row by row which traffic lines the pane shows. Each setter stores one criterion and
 * re-runs the filter over every source row. setPattern also collects, through the address
 * callback, the known devices whose address matches; addDevice extends that set for devices
 * announced later. filterAcceptsRow rejects on instrument, device and direction first, then
 * accepts a row whose device is in that set or whose device name, peer or printable text matches.
 */
#include "window/traffic_filter.h"

#include "window/traffic_model.h"

TTrafficFilter::TTrafficFilter(TTrafficModel* aModel, QObject* parent)
    : QSortFilterProxyModel(parent), fModel(aModel) {
    setSourceModel(aModel);
}

void TTrafficFilter::setInstrument(const QString& aInstrument) {
    fInstrument = aInstrument;
    invalidateRowsFilter();
}

void TTrafficFilter::setDevice(const QString& aDevice) {
    fDevice = aDevice;
    invalidateRowsFilter();
}

void TTrafficFilter::setDirection(TDirection aDirection) {
    fDirection = aDirection;
    invalidateRowsFilter();
}

bool TTrafficFilter::setPattern(const QString& aPattern, bool aRegularExpression) {
    fAddressed.clear();
    fText.clear();
    fUseExpression = false;
    bool valid = true;
    if (aRegularExpression && !aPattern.isEmpty()) {
        fExpression = QRegularExpression(aPattern, QRegularExpression::CaseInsensitiveOption);
        // An invalid expression leaves fText empty and fUseExpression false, so every row passes
        // the pattern test.
        valid = fExpression.isValid();
        fUseExpression = valid;
    } else {
        fText = aPattern;
    }
    // Once per device, not per line: a ward's lines are many more than its devices.
    for (const QString& device : fModel->devices()) addDevice(device);
    invalidateRowsFilter();
    return valid;
}

void TTrafficFilter::addDevice(const QString& aDevice) {
    // Without a callback or a pattern nothing is added, since matches is true on an empty text and
    // would put every device in the set.
    if (fAddressOf && (fUseExpression || !fText.isEmpty()) && matches(fAddressOf(aDevice)))
        fAddressed.insert(aDevice);
}

bool TTrafficFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    const TTrafficEntry& entry = fModel->entry(sourceRow);
    if (!fInstrument.isEmpty() && entry.instrument != fInstrument) return false;
    if (!fDevice.isEmpty() && entry.device != fDevice) return false;
    // A note is neither received nor sent.
    if (fDirection == TDirection::Received && !(entry.onWire && entry.rx)) return false;
    if (fDirection == TDirection::Sent && !(entry.onWire && !entry.rx)) return false;
    if (fDirection == TDirection::Note && entry.onWire) return false;
    // With no pattern, the checks above decide alone.
    if (!fUseExpression && fText.isEmpty()) return true;
    return fAddressed.contains(entry.device) || matches(entry.device) ||
           matches(TTrafficModel::peer(entry.peerAddress, entry.peerPort)) ||
           matches(TTrafficModel::printable(entry.text));
}

bool TTrafficFilter::matches(const QString& aText) const {
    if (fUseExpression) return fExpression.match(aText).hasMatch();
    return fText.isEmpty() || aText.contains(fText, Qt::CaseInsensitive);
}
