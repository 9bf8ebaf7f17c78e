#include "window/window_layout.h"

#include <algorithm>

TWindowLayout::TPlan TWindowLayout::plan(QSize aRoom, const QList<QSize>& aPanels, QSize aChrome,
                                         int aTrafficMin) {
    TPlan plan;
    int tallest = 0;
    for (const QSize& panel : aPanels) tallest = std::max(tallest, panel.height());
    const int rowWidth = contentWidth(aPanels, false) + aChrome.width();
    tallest += aChrome.height();
    if (!aPanels.isEmpty() && rowWidth + kTrafficMinWidth <= aRoom.width()) {
        plan.beside = true;
        plan.area = rowWidth;
        return plan;
    }
    plan.tabs = aPanels.size() > 1 && rowWidth > aRoom.width();
    // Behind tabs one panel shows at a time: on a wide screen the traffic takes the width beside it.
    const int tabbedWidth = contentWidth(aPanels, true) + aChrome.width();
    if (plan.tabs && tabbedWidth + kTrafficMinWidth <= aRoom.width()) {
        plan.beside = true;
        plan.area = tabbedWidth;
        return plan;
    }
    // The panels get what they need as long as the traffic keeps its rows; on a small
    // screen the traffic keeps a third of the height.
    const int trafficMin = std::min(aTrafficMin, aRoom.height() / 3);
    plan.area =
        std::max(0, std::min(aPanels.isEmpty() ? aRoom.height() : tallest, aRoom.height() - trafficMin));
    return plan;
}

int TWindowLayout::contentWidth(const QList<QSize>& aPanels, bool aTabs) {
    int row = 0;
    int widest = 0;
    for (const QSize& panel : aPanels) {
        row += panel.width() + (row > 0 ? kSpacing : 0);
        widest = std::max(widest, panel.width());
    }
    return aTabs ? widest : row;
}

QRect TWindowLayout::fitted(QRect aFrame, QRect aAvailable) {
    aFrame.setWidth(std::min(aFrame.width(), aAvailable.width()));
    aFrame.setHeight(std::min(aFrame.height(), aAvailable.height()));
    aFrame.moveLeft(std::clamp(aFrame.left(), aAvailable.left(), aAvailable.right() - aFrame.width() + 1));
    aFrame.moveTop(std::clamp(aFrame.top(), aAvailable.top(), aAvailable.bottom() - aFrame.height() + 1));
    return aFrame;
}
