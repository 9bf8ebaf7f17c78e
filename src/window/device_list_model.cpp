/*
 * Builds device rows from the panels themselves: name and errors through the panel's methods, the
 * address from its line edits found by object name, and message counts from a process-wide
 * TDeviceCounters that tallies on-wire traffic notifications under a mutex. TDeviceListModel keeps
 * QPointers to the panels its source returned at the last refresh and builds each row in data()
 * when a cell is asked. refresh resets the model when the panels differ in number or order, and
 * otherwise marks every cell changed. TDeviceFilter keeps a row whose panel name or instrument
 * holds the text, or matches the expression, both case-insensitively.
 */
#include "window/device_list_model.h"

#include <QJsonObject>
#include <QLineEdit>

#include "core/instrument_frame.h"
#include "core/message_notification.h"
#include "platform/event_bus.h"

namespace {

QString boxText(const TInstrumentFrame& aPanel, const char* aName) {
    // Searches the whole panel by object name; a missing box yields an empty string, and trimming
    // makes a box of spaces count as empty.
    const auto* box = aPanel.findChild<QLineEdit*>(QLatin1String(aName));
    return box ? box->text().trimmed() : QString();
}

QString hostPort(const QString& aHost, const QString& aPort) {
    // An IPv6 address takes brackets before its port.
    return (aHost.contains(':') ? '[' + aHost + ']' : aHost) + ':' + aPort;
}

// Where a client connects to: the boxes a panel names its peer with.
std::pair<QString, QString> peerOf(const TInstrumentFrame& aPanel) {
    // eIP and ePort are tried before ePeerAddress and ePeerPort; the first non-empty host wins,
    // and its port may still be empty.
    for (const auto& [host, port] : {std::pair{"eIP", "ePort"}, std::pair{"ePeerAddress", "ePeerPort"}})
        if (const QString text = boxText(aPanel, host); !text.isEmpty()) return {text, boxText(aPanel, port)};
    return {};
}

}  // namespace

TDeviceCounters& TDeviceCounters::instance() {
    // A function-local static, built once on the first call, which is when it subscribes to the
    // bus.
    static TDeviceCounters counters;
    return counters;
}

TDeviceCounters::TDeviceCounters() {
    TEventBus::GetDefault().RegisterSubscriber(
        this, {TEventBus::on<TMessageNotification>([this](std::unique_ptr<TMessageNotification> event) {
            // A fault line is a note about a message, not one of its own; nor is a panel's own note.
            if (event->Origin().fault || !event->Origin().onWire) return;
            std::lock_guard lock(fLock);
            // Keyed by the panel name the notification carries, so counts follow the name rather
            // than the panel object.
            TCount& count = fCounts[event->Origin().panel];
            (event->RX() ? count.in : count.out) += 1;
            (event->RX() ? count.bytesIn : count.bytesOut) += event->Origin().bytes.size();
        })});
}

TDeviceCounters::~TDeviceCounters() {
    TEventBus::GetDefault().UnregisterSubscriber(this);
}

TDeviceCounters::TCount TDeviceCounters::of(const QString& aPanel) const {
    // A panel not yet seen gets a count of zeros.
    std::lock_guard lock(fLock);
    return fCounts.value(aPanel);
}

TDeviceRow TDeviceRow::counts(const TInstrumentFrame& aPanel) {
    TDeviceRow row;
    row.name = aPanel.objectName();
    row.instrument = aPanel.InstrumentName();
    const TInstrumentFrame::TErrors errors = aPanel.errors();
    row.lastError = errors.last;
    row.errors = errors.count;
    row.lastErrorMs = errors.lastMs;
    row.connections = aPanel.openConnections();
    const TDeviceCounters::TCount count = TDeviceCounters::instance().of(row.name);
    row.in = count.in;
    row.out = count.out;
    row.bytesIn = count.bytesIn;
    row.bytesOut = count.bytesOut;
    return row;
}

TDeviceRow TDeviceRow::of(const TInstrumentFrame& aPanel) {
    TDeviceRow row = counts(aPanel);
    const QString local = boxText(aPanel, "eLocalAddress");
    const QList<quint16> ports = aPanel.defaultPorts();
    // A panel with default ports counts as a listener showing its first port: an empty local box
    // gives "*:9101", and a local "::" gives "[::]:9101".
    if (!ports.isEmpty())
        // A listener: where it listens; every address when the box is empty or absent.
        row.address = hostPort(local.isEmpty() ? QStringLiteral("*") : local, QString::number(ports.first()));
    else if (const auto [host, port] = peerOf(aPanel); !host.isEmpty())
        // A client: where it connects from, and to.
        row.address =
            (local.isEmpty() ? QString() : local + QStringLiteral(" \u2192 ")) + hostPort(host, port);
    else
        row.address = local;
    row.status = aPanel.statusText();
    return row;
}

QJsonObject TDeviceRow::toJson() const {
    // Byte counts, connections and error counts stay out of this object.
    return {{"name", name}, {"instrument", instrument}, {"address", address}, {"status", status}, {"in", in},
            {"out", out},   {"lastError", lastError}};
}

TDeviceListModel::TDeviceListModel(Panels aPanels, QObject* parent)
    : QAbstractTableModel(parent), fSource(std::move(aPanels)) {
    // Counting starts with the list, before any panel can send.
    TDeviceCounters::instance();
}

int TDeviceListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(fPanels.size());
}

int TDeviceListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TDeviceListModel::data(const QModelIndex& index, int role) const {
    // A row past the list, or whose panel has been destroyed, shows nothing.
    if (!index.isValid() || index.row() >= fPanels.size()) return {};
    const TInstrumentFrame* panel = fPanels.at(index.row());
    if (!panel) return {};
    if (role == Qt::TextAlignmentRole && (index.column() == In || index.column() == Out))
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    // Tooltips repeat the cell's display text.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    // Only the rows in view are asked, so a thousand devices cost what a screenful does.
    const TDeviceRow row = TDeviceRow::of(*panel);
    switch (index.column()) {
        case Name:
            return row.name;
        case Instrument:
            return row.instrument;
        case Address:
            return row.address;
        case Status:
            return row.status;
        case In:
            return row.in;
        case Out:
            return row.out;
        case LastError:
            return row.lastError;
        default:
            return {};
    }
}

QVariant TDeviceListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // Titles follow the order of TColumn and must change with it.
    static const QStringList titles = {"Name", "Address", "Status", "Instrument", "In", "Out", "Last error"};
    return section >= 0 && section < titles.size() ? titles.at(section) : QVariant();
}

void TDeviceListModel::refresh() {
    const QList<TInstrumentFrame*> now = fSource();
    bool same = now.size() == fPanels.size();
    // Compared by pointer and position; a panel destroyed since reads null here and never matches.
    for (qsizetype i = 0; same && i < now.size(); ++i) same = now.at(i) == fPanels.at(i).data();
    if (!same) {
        // A reset clears the view's selection and makes the proxy filter every row again.
        beginResetModel();
        fPanels.clear();
        fPanels.reserve(now.size());
        for (TInstrumentFrame* panel : now) fPanels << panel;
        endResetModel();
        return;
    }
    // Marking every cell changed makes the view ask again for those in view only.
    if (!fPanels.isEmpty()) emit dataChanged(index(0, 0), index(int(fPanels.size()) - 1, ColumnCount - 1));
}

TInstrumentFrame* TDeviceListModel::panel(int aRow) const {
    return aRow >= 0 && aRow < fPanels.size() ? fPanels.at(aRow).data() : nullptr;
}

QJsonArray TDeviceListModel::json(const QList<TInstrumentFrame*>& aPanels) {
    QJsonArray rows;
    for (const TInstrumentFrame* panel : aPanels) rows.append(TDeviceRow::of(*panel).toJson());
    return rows;
}

bool TDeviceFilter::setPattern(const QString& aPattern, bool aRegularExpression) {
    fText = aPattern;
    // An empty pattern is never taken as an expression, so it shows every device.
    fUseExpression = aRegularExpression && !aPattern.isEmpty();
    bool valid = true;
    if (fUseExpression) {
        fExpression = QRegularExpression(aPattern, QRegularExpression::CaseInsensitiveOption);
        valid = fExpression.isValid();
    }
    invalidateFilter();
    return valid;
}

bool TDeviceFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    if (fText.isEmpty()) return true;
    const auto* model = static_cast<const TDeviceListModel*>(sourceModel());
    const TInstrumentFrame* panel = model->panel(sourceRow);
    // While a pattern is set, a row whose panel has gone is hidden.
    if (!panel) return false;
    for (const QString& text : {panel->objectName(), panel->InstrumentName()}) {
        if (fUseExpression ? fExpression.isValid() && fExpression.match(text).hasMatch()
                           : text.contains(fText, Qt::CaseInsensitive))
            return true;
    }
    // An invalid expression filters nothing.
    return fUseExpression && !fExpression.isValid();
}
