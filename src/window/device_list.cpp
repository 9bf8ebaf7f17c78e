/*
 * Shows the loaded devices as a table: a line edit and a regex checkbox set the pattern of a
 * TDeviceFilter proxy over TDeviceListModel, and a table view shows the proxy. A timer calls
 * refresh every kRefreshMs, which rereads the panels, fits the columns and shows the widget only
 * while two or more rows exist. Choosing a row, by click or by current-row change, maps it to its
 * source panel, scrolls the enclosing scroll area to it and emits panelChosen. Fitting and
 * dragging both raise sectionResized; fFitting tells them apart so only columns sized outside
 * fitting are left alone.
 */
#include "window/device_list.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "core/instrument_frame.h"
#include "core/widgets.h"
#include "platform/app_context.h"

TDeviceList::TDeviceList(TDeviceListModel::Panels aPanels, QWidget* parent)
    : QWidget(parent),
      fModel(new TDeviceListModel(std::move(aPanels), this)),
      fFilter(new TDeviceFilter(this)),
      fRefresh(new QTimer(this)) {
    setObjectName(QStringLiteral("pDeviceList"));
    fFilter->setSourceModel(fModel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* row = new QHBoxLayout;
    eDeviceFilter = named(new QLineEdit, "eDeviceFilter");
    eDeviceFilter->setPlaceholderText(QStringLiteral("Filter devices"));
    eDeviceFilter->setClearButtonEnabled(true);
    cbDeviceRegex = named(new QCheckBox(QStringLiteral("Regular expression")), "cbDeviceRegex");
    row->addWidget(eDeviceFilter, 1);
    row->addWidget(cbDeviceRegex);
    layout->addLayout(row);
    tvDevices = named(new QTableView, "tvDevices");
    tvDevices->setModel(fFilter);
    tvDevices->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvDevices->setSelectionMode(QAbstractItemView::SingleSelection);
    tvDevices->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvDevices->verticalHeader()->hide();
    // Rows of one height, so the view never measures a thousand of them.
    tvDevices->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Six pixels above the font height; the Fixed mode keeps every row at this size.
    tvDevices->verticalHeader()->setDefaultSectionSize(tvDevices->fontMetrics().height() + 6);
    // Columns are measured on the rows in view only.
    tvDevices->verticalHeader()->setResizeContentsPrecision(0);
    tvDevices->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    tvDevices->horizontalHeader()->setStretchLastSection(true);
    tvDevices->setWordWrap(false);
    layout->addWidget(tvDevices, 1);
    setMinimumWidth(220);
    // Hidden until refresh finds two devices.
    hide();

    connect(eDeviceFilter, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    connect(cbDeviceRegex, &QCheckBox::toggled, this, [this] { applyFilter(); });
    connect(tvDevices->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { choose(current); });
    // Clicks are handled too because the current-row signal does not fire when the row clicked is
    // already current, so a second click brings the panel into view again.
    connect(tvDevices, &QTableView::clicked, this, [this](const QModelIndex& index) { choose(index); });
    connect(tvDevices->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int aColumn) {
        // fFitting is true only while fitColumns resizes, so only resizes made outside it are
        // recorded as the user's.
        if (!fFitting) fUserSized.insert(aColumn);
    });
    connect(tvDevices->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Emitted only once nothing is selected, not on every change of selection.
        if (!tvDevices->selectionModel()->hasSelection()) emit selectionCleared();
    });
    fRefresh->setInterval(kRefreshMs);
    connect(fRefresh, &QTimer::timeout, this, [this] { refresh(); });
    // Nobody sees the list of a headless run; the control API reads the panels themselves.
    if (!TAppContext::headless()) fRefresh->start();
}

void TDeviceList::refresh() {
    fModel->refresh();
    // With one device or none the list stays hidden, and its columns are not fitted.
    const bool show = fModel->rowCount() >= 2;
    if (show) fitColumns();
    setVisible(show);
}

void TDeviceList::fitColumns() {
    // A column grows to what its rows in view hold, until a user sizes it;
    // the last one stretches to the edge.
    QHeaderView* header = tvDevices->horizontalHeader();
    bool grown = false;
    fFitting = true;
    // The last column is skipped since it stretches to the edge.
    for (int column = 0; column < TDeviceListModel::ColumnCount - 1; ++column) {
        if (fUserSized.contains(column)) continue;
        const int before = header->sectionSize(column);
        tvDevices->resizeColumnToContents(column);
        // Columns only grow: a column at 120 pixels whose rows in view need 90 is set back to 120,
        // while one that needs 150 keeps it and marks grown.
        if (header->sectionSize(column) < before)
            header->resizeSection(column, before);
        else if (header->sectionSize(column) > before)
            grown = true;
    }
    fFitting = false;
    // Only growth asks the layout for a new sizeHint, so scrolling narrower rows into view never
    // shrinks the list.
    if (grown) updateGeometry();
}

QSize TDeviceList::sizeHint() const {
    const QHeaderView* header = tvDevices->horizontalHeader();
    // Frames, the vertical scroll bar and layout margins, plus the name, address and status
    // columns; the sum is held between minimumWidth and kMaxHintWidth, so sections of 100, 160 and
    // 90 pixels ask for about 350 plus that overhead.
    int width = 2 * tvDevices->frameWidth() + tvDevices->verticalScrollBar()->sizeHint().width() +
                layout()->contentsMargins().left() + layout()->contentsMargins().right();
    for (int column : {TDeviceListModel::Name, TDeviceListModel::Address, TDeviceListModel::Status})
        width += header->sectionSize(column);
    return {std::clamp(width, minimumWidth(), kMaxHintWidth), QWidget::sizeHint().height()};
}

void TDeviceList::applyFilter() {
    const bool valid = fFilter->setPattern(eDeviceFilter->text(), cbDeviceRegex->isChecked());
    // An invalid expression turns the text red; the filter then shows every device.
    eDeviceFilter->setStyleSheet(valid ? QString() : QStringLiteral("color: #b00020"));
}

void TDeviceList::choose(const QModelIndex& aIndex) {
    if (!aIndex.isValid()) return;
    // View rows are proxy rows and must be mapped to the model's; a panel destroyed since refresh
    // reads null and is ignored.
    TInstrumentFrame* panel = fModel->panel(fFilter->mapToSource(aIndex).row());
    if (!panel) return;
    // The panels stand in a row inside a scroll area: bring this one's left edge into view.
    for (QWidget* up = panel->parentWidget(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up); area && area->widget()) {
            area->horizontalScrollBar()->setValue(panel->mapTo(area->widget(), QPoint(0, 0)).x());
            break;
        }
    emit panelChosen(panel);
}
