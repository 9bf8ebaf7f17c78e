#pragma once

#include <QRegularExpression>
#include <QSet>
#include <QSortFilterProxyModel>
#include <functional>

class TTrafficModel;

// Which lines of the traffic pane show: by instrument or device, by direction and by a
// text or a regular expression found in the message, the device's name, its own address
// or the peer's.
class TTrafficFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    enum class TDirection { Both, Received, Sent, Note };

    explicit TTrafficFilter(TTrafficModel* aModel, QObject* parent = nullptr);

    // Empty: every instrument.
    void setInstrument(const QString& aInstrument);
    // Empty: every device of the instrument.
    void setDevice(const QString& aDevice);
    void setDirection(TDirection aDirection);
    // Empty: every text. Returns false for an invalid expression, which then filters nothing.
    bool setPattern(const QString& aPattern, bool aRegularExpression);
    // Where a device is, as the device list shows it; a pattern found there shows the device's lines.
    void setAddressOf(std::function<QString(const QString& aDevice)> aAddressOf) {
        fAddressOf = std::move(aAddressOf);
    }
    // Before a new device's first lines come in: its address may hold the pattern.
    void addDevice(const QString& aDevice);
    // Whether the pattern, as set now, is found in the text.
    bool matches(const QString& aText) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    TTrafficModel* fModel;
    QString fInstrument;
    QString fDevice;
    std::function<QString(const QString&)> fAddressOf;
    // The devices whose own address holds the pattern, found as it is set.
    QSet<QString> fAddressed;
    TDirection fDirection = TDirection::Both;
    QString fText;
    QRegularExpression fExpression;
    bool fUseExpression = false;
};
