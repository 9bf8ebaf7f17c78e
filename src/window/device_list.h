#pragma once

#include <QSet>
#include <QWidget>

#include "core/instrument_frame.h"
#include "window/device_list_model.h"

class QCheckBox;
class QLineEdit;
class QTableView;
class QTimer;

// The devices loaded, one row each, beside the instrument area: filter by name or
// instrument as the traffic pane filters; selecting one brings its panel into view.
// Shows itself once there are two devices or more.
class TDeviceList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 500;
    // The widest the list asks to be at first; a user can drag it wider.
    static constexpr int kMaxHintWidth = 520;

    explicit TDeviceList(TDeviceListModel::Panels aPanels, QWidget* parent = nullptr);

    TDeviceListModel& model() const { return *fModel; }
    TDeviceFilter& filter() const { return *fFilter; }
    QTimer& refreshTimer() const { return *fRefresh; }
    // Takes in panels loaded or gone and their values now.
    void refresh();
    // Wide enough for the name, address and status of the rows in view.
    QSize sizeHint() const override;

signals:
    // A device was selected; its panel has been brought into view.
    void panelChosen(TInstrumentFrame* aPanel);
    // No device is selected any more.
    void selectionCleared();

private:
    void applyFilter();
    void choose(const QModelIndex& aIndex);
    void fitColumns();

    TDeviceListModel* fModel;
    TDeviceFilter* fFilter;
    QTimer* fRefresh;
    QLineEdit* eDeviceFilter;
    QCheckBox* cbDeviceRegex;
    QTableView* tvDevices;
    // Columns a user has sized, which fitting leaves alone.
    QSet<int> fUserSized;
    bool fFitting = false;
};
