#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QPointer>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <functional>
#include <mutex>

class TInstrumentFrame;

// Messages and their bytes in and out of each panel, counted from the traffic
// notifications as they are posted. Any thread.
class TDeviceCounters {
public:
    struct TCount {
        qint64 in = 0;
        qint64 out = 0;
        qint64 bytesIn = 0;
        qint64 bytesOut = 0;
    };
    // The process's counters, subscribed to the event bus on first use.
    static TDeviceCounters& instance();
    ~TDeviceCounters();
    TCount of(const QString& aPanel) const;

private:
    TDeviceCounters();
    mutable std::mutex fLock;
    QHash<QString, TCount> fCounts;
};

// One row of the device list.
struct TDeviceRow {
    QString name;
    QString instrument;
    QString address;
    QString status;
    qint64 in = 0;
    qint64 out = 0;
    QString lastError;
    // Not columns of the list: what GET /metrics adds.
    qint64 bytesIn = 0;
    qint64 bytesOut = 0;
    int connections = 0;
    qint64 errors = 0;
    // Milliseconds since the epoch; 0 before the first error.
    qint64 lastErrorMs = 0;

    static TDeviceRow of(const TInstrumentFrame& aPanel);
    // The same without address and status, which take looking through the panel's boxes.
    static TDeviceRow counts(const TInstrumentFrame& aPanel);
    QJsonObject toJson() const;
};

// The loaded panels as a table: name, instrument, address:port, status, messages
// in and out, last error. Rows follow the panels as refresh() finds them.
class TDeviceListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // What tells devices apart comes first, so a narrow list still shows it.
    enum TColumn { Name, Address, Status, Instrument, In, Out, LastError, ColumnCount };
    using Panels = std::function<QList<TInstrumentFrame*>()>;

    explicit TDeviceListModel(Panels aPanels, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Takes in panels loaded or gone, and shows the values of the rest anew.
    void refresh();
    TInstrumentFrame* panel(int aRow) const;

    // Every panel's row, as GET /devices answers.
    static QJsonArray json(const QList<TInstrumentFrame*>& aPanels);

private:
    Panels fSource;
    QList<QPointer<TInstrumentFrame>> fPanels;
};

// Which devices the list shows: those whose name or instrument holds the text,
// or matches the regular expression.
class TDeviceFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // Empty: every device. Returns false for an invalid expression, which then filters nothing.
    bool setPattern(const QString& aPattern, bool aRegularExpression);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString fText;
    QRegularExpression fExpression;
    bool fUseExpression = false;
};
