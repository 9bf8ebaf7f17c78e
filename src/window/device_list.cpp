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

#include "core/instrument_frame.h"
#include "core/widgets.h"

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
    tvDevices->verticalHeader()->setDefaultSectionSize(tvDevices->fontMetrics().height() + 6);
    tvDevices->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    tvDevices->horizontalHeader()->setStretchLastSection(true);
    tvDevices->setWordWrap(false);
    layout->addWidget(tvDevices, 1);
    setMinimumWidth(220);
    hide();

    connect(eDeviceFilter, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    connect(cbDeviceRegex, &QCheckBox::toggled, this, [this] { applyFilter(); });
    connect(tvDevices->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { choose(current); });
    connect(tvDevices, &QTableView::clicked, this, [this](const QModelIndex& index) { choose(index); });
    connect(tvDevices->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!tvDevices->selectionModel()->hasSelection()) emit selectionCleared();
    });
    fRefresh->setInterval(kRefreshMs);
    connect(fRefresh, &QTimer::timeout, this, [this] { refresh(); });
    fRefresh->start();
}

void TDeviceList::refresh() {
    fModel->refresh();
    setVisible(fModel->rowCount() >= 2);
}

void TDeviceList::applyFilter() {
    const bool valid = fFilter->setPattern(eDeviceFilter->text(), cbDeviceRegex->isChecked());
    eDeviceFilter->setStyleSheet(valid ? QString() : QStringLiteral("color: #b00020"));
}

void TDeviceList::choose(const QModelIndex& aIndex) {
    if (!aIndex.isValid()) return;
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
