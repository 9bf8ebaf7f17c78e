#pragma once

#include <QStyledItemDelegate>

// Paints the traffic pane's cells from as much of their text as the cell can show:
// the style lays out and elides the whole text it is given, and a message row holds
// up to 64 KiB that no screen is wide enough for. Notes, lines a panel wrote for itself,
// are drawn in italics.
class TTrafficDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
