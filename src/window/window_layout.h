#pragma once

#include <QList>
#include <QRect>
#include <QSize>

// Where the window puts its panels and its traffic pane, worked out from sizes alone.
class TWindowLayout {
public:
    // The traffic pane goes beside the panels only when it keeps this much width.
    static constexpr int kTrafficMinWidth = 900;
    // Between two panels in the row.
    static constexpr int kSpacing = 2;

    struct TPlan {
        // The traffic pane to the right of the instrument area, rather than under it.
        bool beside = false;
        // The panels do not fit side by side: one shows at a time, the tabs pick it.
        bool tabs = false;
        // The instrument area's share of the splitter, along its orientation.
        int area = 0;
    };

    // aRoom: the splitter's size; aPanels: each panel's whole size; aChrome: what the
    // instrument area adds around a panel (frame, scroll bars, tabs); aTrafficMin: the
    // traffic pane's height when it lies under the area.
    static TPlan plan(QSize aRoom, const QList<QSize>& aPanels, QSize aChrome, int aTrafficMin);
    // The width the panels take: side by side, or the widest when one shows at a time.
    static int contentWidth(const QList<QSize>& aPanels, bool aTabs);
    // A window's frame moved and shrunk, as little as needed, to lie on the screen's free area.
    static QRect fitted(QRect aFrame, QRect aAvailable);
};
