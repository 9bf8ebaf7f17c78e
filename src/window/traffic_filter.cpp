#include "window/traffic_filter.h"

#include "core/string_utils.h"
#include "window/traffic_model.h"

TTrafficFilter::TTrafficFilter(TTrafficModel* aModel, QObject* parent)
    : QSortFilterProxyModel(parent), fModel(aModel) {
    setSourceModel(aModel);
}

void TTrafficFilter::setInstrument(const QString& aInstrument) {
    fInstrument = aInstrument;
    invalidateRowsFilter();
}

void TTrafficFilter::setDirection(TDirection aDirection) {
    fDirection = aDirection;
    invalidateRowsFilter();
}

bool TTrafficFilter::setPattern(const QString& aPattern, bool aRegularExpression) {
    fText.clear();
    fUseExpression = false;
    bool valid = true;
    if (aRegularExpression && !aPattern.isEmpty()) {
        fExpression = QRegularExpression(aPattern, QRegularExpression::CaseInsensitiveOption);
        valid = fExpression.isValid();
        fUseExpression = valid;
    } else {
        fText = aPattern;
    }
    invalidateRowsFilter();
    return valid;
}

bool TTrafficFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    const TTrafficEntry& entry = fModel->entry(sourceRow);
    if (!fInstrument.isEmpty() && entry.instrument != fInstrument) return false;
    if (fDirection == TDirection::Received && !entry.rx) return false;
    if (fDirection == TDirection::Sent && entry.rx) return false;
    return matchesText(entry.text);
}

bool TTrafficFilter::matchesText(const QString& aText) const {
    if (fUseExpression) return fExpression.match(TStringUtils::printable(aText)).hasMatch();
    if (fText.isEmpty()) return true;
    return TStringUtils::printable(aText).contains(fText, Qt::CaseInsensitive);
}
