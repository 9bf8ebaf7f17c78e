/*
 * Builds the traffic pane: a tool bar of filter controls above a splitter that holds the filtered
 * table of lines and a read-only detail of the current line. Lines enter the model through append,
 * and the filter proxy sits between the model and the table. Every tool bar change calls
 * applyFilter, which reads all the controls and sets every criterion afresh. The model's
 * instrumentAdded and deviceAdded signals grow the instrument combo, where offer lists each
 * instrument in bold with its devices under it, and widen the matching columns. Copy, save and the
 * detail read entries back through the proxy's mapping to source rows.
 */
#include "window/traffic_view.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <initializer_list>

#include "core/string_utils.h"
#include "core/widgets.h"
#include "platform/dialogs.h"
#include "platform/error_reporter.h"
#include "platform/errors.h"
#include "window/hex_dump.h"
#include "window/traffic_delegate.h"
#include "window/traffic_filter.h"

namespace {

// Whether an entry of the instrument filter is a device, not an instrument.
constexpr int kDeviceRole = Qt::UserRole;

// "00000000  " + 16 "XX " + " |" + 16 characters + "|": a hex dump line of 16 bytes.
constexpr int kDumpLineCharacters = 10 + 3 * 16 + 2 + 16 + 1;

// The detail pane asks for the width of a hex dump line of 16 bytes, so the splitter
// gives it that much from the start.
class TDetailEdit : public QPlainTextEdit {
public:
    // The width of kDumpLineCharacters zeros, as wide as any dump line in the fixed font, plus
    // both document margins, both frame widths, a vertical scroll bar and 4 pixels. The height is
    // the base class's.
    QSize sizeHint() const override {
        const int text = fontMetrics().horizontalAdvance(QString(kDumpLineCharacters, '0'));
        const int margins = 2 * int(document()->documentMargin()) + 2 * frameWidth() +
                            style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) + 4;
        return {text + margins, QPlainTextEdit::sizeHint().height()};
    }
};

}  // namespace

TTrafficView::TTrafficView(QWidget* parent)
    : QWidget(parent), fModel(new TTrafficModel(this)), fFilter(new TTrafficFilter(fModel, this)) {
    setObjectName("Memo1");
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);

    tvTraffic = named(new QTableView, "tvTraffic");
    tvTraffic->setModel(fFilter);
    tvTraffic->setItemDelegate(new TTrafficDelegate(tvTraffic));
    tvTraffic->setFont(fixed);
    tvTraffic->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvTraffic->setWordWrap(false);
    tvTraffic->setShowGrid(false);
    tvTraffic->verticalHeader()->hide();
    // Fixed row heights and column widths: nothing measures the rows' contents.
    tvTraffic->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tvTraffic->verticalHeader()->setDefaultSectionSize(QFontMetrics(fixed).height() + 2);
    // The message takes what the other columns leave; those fit their header and their widest text.
    tvTraffic->horizontalHeader()->setStretchLastSection(true);
    // With aGrowOnly false, each column is set to its sample text or its header, whichever is
    // wider. Instrument and device start at their header width and are refitted as names arrive.
    fitColumn(TTrafficModel::ctTime, QStringLiteral("00:00:00"), false);
    fitColumn(TTrafficModel::ctInstrument, QString(), false);
    fitColumn(TTrafficModel::ctDevice, QString(), false);
    fitColumn(TTrafficModel::ctPeer, QStringLiteral("127.0.0.1:65535"), false);
    fitColumn(TTrafficModel::ctDirection, QStringLiteral("Note"), false);
    tvTraffic->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* copy = new QAction(QStringLiteral("Copy"), tvTraffic);
    copy->setShortcut(QKeySequence::Copy);
    // The shortcut works only while the table has focus, so the copy shortcut in the filter field
    // still copies the field's own text.
    copy->setShortcutContext(Qt::WidgetShortcut);
    tvTraffic->addAction(copy);
    tvTraffic->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(copy, &QAction::triggered, this, [this] { copySelection(); });
    // The detail follows the current row, not the whole selection.
    connect(tvTraffic->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { showDetail(); });

    mTrafficDetail = named(new TDetailEdit, "mTrafficDetail");
    mTrafficDetail->setReadOnly(true);
    mTrafficDetail->setFont(fixed);
    mTrafficDetail->setLineWrapMode(QPlainTextEdit::NoWrap);
    mTrafficDetail->setPlaceholderText(QStringLiteral("Select a line to see its whole text and bytes"));

    auto* split = named(new QSplitter(Qt::Horizontal), "spTrafficDetail");
    split->addWidget(tvTraffic);
    split->addWidget(mTrafficDetail);
    // The detail keeps the width of its hex dump as the window grows; the rows take the rest.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    split->setChildrenCollapsible(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(buildToolBar());
    layout->addWidget(split, 1);
}

QWidget* TTrafficView::buildToolBar() {
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 2, 4, 0);
    bClearTraffic = named(new QPushButton(QStringLiteral("Clear")), "bClearTraffic");
    bSaveTraffic = named(new QPushButton(QStringLiteral("Save as text\u2026")), "bSaveTraffic");
    cbPauseTraffic = named(new QCheckBox(QStringLiteral("Pause scrolling")), "cbPauseTraffic");
    cbTrafficInstrument = named(new QComboBox, "cbTrafficInstrument");
    cbTrafficInstrument->addItem(QStringLiteral("All instruments"));
    cbTrafficInstrument->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cbTrafficDirection = named(new QComboBox, "cbTrafficDirection");
    cbTrafficDirection->addItems(
        {QStringLiteral("RX and TX"), QStringLiteral("RX"), QStringLiteral("TX"), QStringLiteral("Note")});
    eTrafficFilter = named(new QLineEdit, "eTrafficFilter");
    eTrafficFilter->setPlaceholderText(QStringLiteral("Filter by message, device or address"));
    eTrafficFilter->setClearButtonEnabled(true);
    cbTrafficRegex = named(new QCheckBox(QStringLiteral("Regular expression")), "cbTrafficRegex");
    for (QWidget* control : std::initializer_list<QWidget*>{bClearTraffic, bSaveTraffic, cbPauseTraffic,
                                                            cbTrafficInstrument, cbTrafficDirection})
        row->addWidget(control);
    row->addWidget(eTrafficFilter, 1);
    row->addWidget(cbTrafficRegex);

    // Only the rows and the detail go; the combo's instruments and devices and the filter's
    // settings remain.
    connect(bClearTraffic, &QPushButton::clicked, this, [this] {
        fModel->clear();
        mTrafficDetail->clear();
    });
    connect(bSaveTraffic, &QPushButton::clicked, this, TErrorReporter::guard([this] { save(); }));
    // With the combo as context object, the connection ends when the combo is destroyed.
    connect(fModel, &TTrafficModel::instrumentAdded, cbTrafficInstrument, [this](const QString& name) {
        offer(name);
        // Once per instrument, never per row: measuring rows would not keep up with a flood.
        fitColumn(TTrafficModel::ctInstrument, name);
    });
    connect(fModel, &TTrafficModel::deviceAdded, cbTrafficInstrument,
            [this](const QString& device, const QString& instrument) {
                offer(instrument, device);
                fitColumn(TTrafficModel::ctDevice, device);
                // Its lines are not in yet: they are filtered as they come.
                fFilter->addDevice(device);
            });
    // A change in any control re-applies every criterion, not only its own.
    connect(cbTrafficInstrument, &QComboBox::currentIndexChanged, this, [this] { applyFilter(); });
    connect(cbTrafficDirection, &QComboBox::currentIndexChanged, this, [this] { applyFilter(); });
    connect(eTrafficFilter, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    connect(cbTrafficRegex, &QCheckBox::toggled, this, [this] { applyFilter(); });
    return bar;
}

// The width wanted for aText is its advance in the table font, plus the focus frame margin and one
// pixel on each side, plus 4 more. An empty text asks only for the header's size hint. Example: a
// text 60 pixels wide with a margin metric of 2 wants 60 + 6 + 4 = 70, unless the header wants
// more.
void TTrafficView::fitColumn(int aColumn, const QString& aText, bool aGrowOnly) {
    const int margin =
        2 * (tvTraffic->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tvTraffic) + 1);
    const int text =
        aText.isEmpty() ? 0 : QFontMetrics(tvTraffic->font()).horizontalAdvance(aText) + margin + 4;
    const int wanted = std::max(text, tvTraffic->horizontalHeader()->sectionSizeHint(aColumn));
    // When only growing, a smaller wish leaves a column that a longer name already widened.
    if (!aGrowOnly || wanted > tvTraffic->columnWidth(aColumn)) tvTraffic->setColumnWidth(aColumn, wanted);
}

void TTrafficView::append(QList<TTrafficEntry> aEntries) {
    fModel->append(std::move(aEntries));
    // A paused view keeps its scroll position while rows arrive.
    if (!cbPauseTraffic->isChecked()) tvTraffic->scrollToBottom();
}

QStringList TTrafficView::lines() const {
    return fModel->lines();
}

// The lines as filtered, in the proxy's row order, each mapped back to its source entry to build
// the full pane line.
QStringList TTrafficView::shownLines() const {
    QStringList shown;
    shown.reserve(fFilter->rowCount());
    for (int row = 0; row < fFilter->rowCount(); ++row)
        shown << TTrafficModel::line(fModel->entry(fFilter->mapToSource(fFilter->index(row, 0)).row()));
    return shown;
}

void TTrafficView::saveTo(const QString& aPath) const {
    QFile file(aPath);
    // Truncating means a shorter save leaves no tail of an older file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw TIOError(QStringLiteral("Cannot write %1: %2").arg(aPath, file.errorString()));
    // Each line is written as UTF-8 with a newline. A failed flush throws like a failed open, and
    // the file closes when it goes out of scope.
    for (const QString& line : shownLines()) file.write((line + '\n').toUtf8());
    if (!file.flush()) throw TIOError(QStringLiteral("Cannot write %1: %2").arg(aPath, file.errorString()));
}

// selectedRows comes in no set order; mapping to source rows and sorting puts the copy in model
// order, oldest first.
QString TTrafficView::selectedText() const {
    QList<int> rows;
    for (const QModelIndex& index : tvTraffic->selectionModel()->selectedRows())
        rows << fFilter->mapToSource(index).row();
    std::sort(rows.begin(), rows.end());
    QStringList selected;
    for (int row : rows) selected << TTrafficModel::line(fModel->entry(row));
    return selected.join('\n');
}

int TTrafficView::choiceOf(const QString& aName, bool aDevice) const {
    // Row 0 is "All instruments", so the search starts at 1. The kind must match too, since a
    // device and an instrument may share a name.
    for (int i = 1; i < cbTrafficInstrument->count(); ++i)
        if (cbTrafficInstrument->itemData(i, kDeviceRole).toBool() == aDevice &&
            cbTrafficInstrument->itemText(i) == aName)
            return i;
    return -1;
}

void TTrafficView::offer(const QString& aInstrument, const QString& aDevice) {
    // A ward offers thousands of devices: each is placed without a walk of the list.
    QPersistentModelIndex& instrument = fInstrumentChoices[aInstrument];
    if (!instrument.isValid()) {
        cbTrafficInstrument->addItem(aInstrument);
        const int at = cbTrafficInstrument->count() - 1;
        // Instruments in bold, their devices under them.
        QFont bold = cbTrafficInstrument->font();
        bold.setBold(true);
        cbTrafficInstrument->setItemData(at, bold, Qt::FontRole);
        instrument = cbTrafficInstrument->model()->index(at, 0);
    }
    // A device is offered once across all instruments, so a later report under another instrument
    // adds no second entry.
    if (aDevice.isEmpty() || fDeviceChoices.contains(aDevice)) return;
    fDeviceChoices.insert(aDevice);
    // The device goes after the instrument's devices so far. Example: an instrument at row 3 with
    // 2 devices puts the third at row 6, and every row below moves down by one.
    const int end = instrument.row() + 1 + fDevicesOffered[aInstrument]++;
    cbTrafficInstrument->insertItem(end, aDevice);
    cbTrafficInstrument->setItemData(end, true, kDeviceRole);
    cbTrafficInstrument->setItemData(end, QStringLiteral("Device %1 (%2)").arg(aDevice, aInstrument),
                                     Qt::ToolTipRole);
}

void TTrafficView::showDevice(const QString& aDevice, const QString& aInstrument) {
    if (aDevice.isEmpty()) {
        cbTrafficInstrument->setCurrentIndex(0);
        return;
    }
    offer(aInstrument, aDevice);
    // offer makes sure the entry exists first, so choiceOf finds it. A change of index re-applies
    // the filter through currentIndexChanged.
    cbTrafficInstrument->setCurrentIndex(choiceOf(aDevice, true));
}

void TTrafficView::setAddressOf(std::function<QString(const QString&)> aAddressOf) {
    fFilter->setAddressOf(std::move(aAddressOf));
}

void TTrafficView::applyFilter() {
    const int chosen = cbTrafficInstrument->currentIndex();
    // Index 0, "All instruments", clears both the instrument and the device criteria. A device
    // entry sets only the device, and an instrument entry sets only the instrument.
    const bool device = chosen > 0 && cbTrafficInstrument->itemData(chosen, kDeviceRole).toBool();
    const QString name = chosen > 0 ? cbTrafficInstrument->currentText() : QString();
    fFilter->setInstrument(device ? QString() : name);
    fFilter->setDevice(device ? name : QString());
    // The direction combo's rows follow the enum's order: Both, Received, Sent, Note.
    fFilter->setDirection(static_cast<TTrafficFilter::TDirection>(cbTrafficDirection->currentIndex()));
    const bool valid = fFilter->setPattern(eTrafficFilter->text(), cbTrafficRegex->isChecked());
    // Red text marks an expression that did not compile; the empty style sheet restores the
    // default.
    eTrafficFilter->setStyleSheet(valid ? QString() : QStringLiteral("color: #b00020"));
}

void TTrafficView::showDetail() {
    const QModelIndex current = tvTraffic->currentIndex();
    if (!current.isValid()) {
        mTrafficDetail->clear();
        return;
    }
    // The proxy row is mapped to the model row, since the two differ whenever a filter is set.
    const TTrafficEntry& entry = fModel->entry(fFilter->mapToSource(current).row());
    mTrafficDetail->setPlainText(detailOf(entry));
}

// The line is cut into pieces of kDetailLineLength characters, so a line of two and a half such
// lengths gives three display lines. A blank line then separates the text from the byte count and,
// when bytes went on the wire, from their hex dump.
QString TTrafficView::detailOf(const TTrafficEntry& aEntry) {
    // The pane line holds the simulator's stamp and the printable text, in short display
    // lines: one line of megabytes would have to be laid out whole.
    const QString line = TTrafficModel::line(aEntry);
    QStringList pieces;
    for (qsizetype at = 0; at < line.size(); at += kDetailLineLength)
        pieces << line.mid(at, kDetailLineLength);
    const QString text = pieces.join('\n') + QStringLiteral("\n\n");
    if (!aEntry.onWire)
        return text + QStringLiteral("No bytes on the wire: the panel wrote this line itself");
    const QString count =
        aEntry.byteCount == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(aEntry.byteCount);
    if (aEntry.byteCount == 0) return text + count;
    // The dump gets both the bytes kept and the full count.
    return text + count + '\n' + THexDump::dump(aEntry.bytes, kDetailBytes, aEntry.byteCount);
}

void TTrafficView::copySelection() const {
    QApplication::clipboard()->setText(selectedText());
}

void TTrafficView::save() {
    // The dialog may answer later; the QPointer makes the callback do nothing if the view is gone
    // by then, and an empty path writes nothing.
    QPointer<TTrafficView> self(this);
    TDialogs::current().chooseFile(TFileDialogKind::Save, QStringLiteral("Save the traffic as text"),
                                   QString(), QStringLiteral("Text files (*.txt);;All files (*)"),
                                   [self](const QString& path) {
                                       if (self && !path.isEmpty()) self->saveTo(path);
                                   });
}
