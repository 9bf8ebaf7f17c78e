#pragma once

#include <QRegularExpression>
#include <QSortFilterProxyModel>

class TTrafficModel;

// Which lines of the traffic pane show: by instrument, by direction and by a
// text or a regular expression found in the message.
class TTrafficFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    enum class TDirection { Both, Received, Sent };

    explicit TTrafficFilter(TTrafficModel* aModel, QObject* parent = nullptr);

    // Empty: every instrument.
    void setInstrument(const QString& aInstrument);
    void setDirection(TDirection aDirection);
    // Empty: every text. Returns false for an invalid expression, which then filters nothing.
    bool setPattern(const QString& aPattern, bool aRegularExpression);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    bool matchesText(const QString& aText) const;

    TTrafficModel* fModel;
    QString fInstrument;
    TDirection fDirection = TDirection::Both;
    QString fText;
    QRegularExpression fExpression;
    bool fUseExpression = false;
};
