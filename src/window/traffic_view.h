#pragma once

#include <QHash>
#include <QPersistentModelIndex>
#include <QSet>
#include <QWidget>
#include <functional>

#include "window/traffic_model.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class TTrafficFilter;

// The traffic pane: one row per message with time, instrument, device, peer, direction
// and the printable message, RX, TX and notes drawn apart, a filter, Clear, Save,
// Pause of the autoscroll and a detail pane with the whole text and its bytes.
class TTrafficView : public QWidget {
    Q_OBJECT
public:
    static constexpr qsizetype kDetailBytes = TTrafficModel::kShownBytes;
    static constexpr qsizetype kDetailLineLength = 160;

    explicit TTrafficView(QWidget* parent = nullptr);

    TTrafficModel& model() const { return *fModel; }
    TTrafficFilter& filter() const { return *fFilter; }
    // Adds a batch of lines; scrolls to the newest unless paused.
    void append(QList<TTrafficEntry> aEntries);
    // Every line kept, as the pane line reads.
    QStringList lines() const;
    // The lines the filter shows, as the pane line reads.
    QStringList shownLines() const;
    // Writes the shown lines, each ended by LF, as UTF-8; throws TIOError when it cannot.
    void saveTo(const QString& aPath) const;
    // The selected lines as the pane line reads, one per line.
    QString selectedText() const;
    // Shows only the device's lines (an empty name: every line), as choosing it in the
    // instrument filter does; a device with no line yet is offered all the same.
    void showDevice(const QString& aDevice, const QString& aInstrument = {});
    // Where a device is, as the device list shows it, for the text filter.
    void setAddressOf(std::function<QString(const QString& aDevice)> aAddressOf);
    // What the detail pane shows for a line: the pane line, then the bytes on the wire
    // (their count and a hex dump) or that there are none.
    static QString detailOf(const TTrafficEntry& aEntry);

private:
    QWidget* buildToolBar();
    // Sizes the column to show its header and aText whole; aGrowOnly: never narrower than it is.
    void fitColumn(int aColumn, const QString& aText, bool aGrowOnly = true);
    // Offers the instrument, and the device under it, in the instrument filter.
    void offer(const QString& aInstrument, const QString& aDevice = {});
    int choiceOf(const QString& aName, bool aDevice) const;
    void applyFilter();
    void showDetail();
    void copySelection() const;
    void save();

    TTrafficModel* fModel;
    TTrafficFilter* fFilter;
    QTableView* tvTraffic;
    QPlainTextEdit* mTrafficDetail;
    QPushButton* bClearTraffic;
    QPushButton* bSaveTraffic;
    QCheckBox* cbPauseTraffic;
    QComboBox* cbTrafficInstrument;
    QComboBox* cbTrafficDirection;
    QLineEdit* eTrafficFilter;
    QCheckBox* cbTrafficRegex;
    // What the instrument filter offers: each instrument's entry, and how many devices stand under it.
    QHash<QString, QPersistentModelIndex> fInstrumentChoices;
    QHash<QString, int> fDevicesOffered;
    QSet<QString> fDeviceChoices;
};
