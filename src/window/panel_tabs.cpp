#include "window/panel_tabs.h"

#include <QEvent>
#include <utility>

#include "core/instrument_frame.h"
#include "platform/app_context.h"

TPanelTabs::TPanelTabs(QWidget* parent) : QTabBar(parent) {
    // Elided texts would not be the texts the sizes are kept by.
    setElideMode(Qt::ElideNone);
}

QString TPanelTabs::textOf(const TInstrumentFrame& aPanel) {
    const bool plain = aPanel.objectName() == QString(aPanel.InstrumentName()).remove(' ');
    return plain ? aPanel.InstrumentName() : aPanel.objectName();
}

void TPanelTabs::addPanel(TInstrumentFrame* aPanel) {
    connect(aPanel, &QObject::objectNameChanged, this, [this, aPanel] {
        if (const int at = indexOf(aPanel); at >= 0) setTabText(at, textOf(*aPanel));
    });
    // A panel taken back, as by an inventory that failed, takes its tab with it.
    connect(aPanel, &QObject::destroyed, this, [this, aPanel] {
        if (const int at = indexOf(aPanel); at >= 0) removeTab(at);
    });
    // Qt lays out the whole row for each tab it adds, so tabs that do not show, as in an
    // inventory's load, are added when they show; a headless run never adds them.
    if (TAppContext::headless() || !parentWidget() || !parentWidget()->isVisible()) {
        fWaiting.append(aPanel);
        return;
    }
    setCurrentIndex(addTabOf(aPanel));
}

void TPanelTabs::addWaitingTabs() {
    if (fWaiting.isEmpty() || TAppContext::headless()) return;
    for (const QPointer<TInstrumentFrame>& panel : std::exchange(fWaiting, {}))
        if (panel) addTabOf(panel);
    setCurrentIndex(count() - 1);
}

TInstrumentFrame* TPanelTabs::newestPanel() const {
    for (auto waiting = fWaiting.crbegin(); waiting != fWaiting.crend(); ++waiting)
        if (*waiting) return *waiting;
    return panelAt(count() - 1);
}

int TPanelTabs::addTabOf(TInstrumentFrame* aPanel) {
    const int index = addTab(textOf(*aPanel));
    setTabData(index, QVariant::fromValue(static_cast<QObject*>(aPanel)));
    return index;
}

TInstrumentFrame* TPanelTabs::panelAt(int aIndex) const {
    return qobject_cast<TInstrumentFrame*>(tabData(aIndex).value<QObject*>());
}

int TPanelTabs::indexOf(const QObject* aPanel) const {
    for (int i = count() - 1; i >= 0; --i)
        if (tabData(i).value<QObject*>() == aPanel) return i;
    return -1;
}

void TPanelTabs::tabInserted(int aIndex) {
    QTabBar::tabInserted(aIndex);
    setVisible(count() > 1);
}

void TPanelTabs::tabRemoved(int aIndex) {
    QTabBar::tabRemoved(aIndex);
    setVisible(count() > 1);
}

QSize TPanelTabs::tabSizeHint(int aIndex) const {
    const QString text = tabText(aIndex);
    auto found = fSizes.constFind(text);
    if (found == fSizes.cend()) {
        // Texts of tabs long gone are let go.
        if (fSizes.size() > 2 * count() + 16) fSizes.clear();
        found = fSizes.insert(text, QTabBar::tabSizeHint(aIndex));
    }
    return *found;
}

QSize TPanelTabs::minimumTabSizeHint(int aIndex) const {
    return tabSizeHint(aIndex);
}

void TPanelTabs::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) fSizes.clear();
    QTabBar::changeEvent(event);
}
