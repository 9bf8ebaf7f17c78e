#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTabBar>

class TInstrumentFrame;

// The tab row over the instrument area: a tab for each panel, read as the automation
// names it ("Pump7", "BDAlarisInfusionPump2"), that follows a rename and goes with its panel.
// Qt measures every tab again whenever one is added or renamed; sizes kept by text spare
// a ward of a thousand panels a million measurements.
class TPanelTabs : public QTabBar {
    Q_OBJECT
public:
    explicit TPanelTabs(QWidget* parent = nullptr);

    // Adds the panel's tab at the end and makes it current; while the row's parent is hidden,
    // once it shows.
    void addPanel(TInstrumentFrame* aPanel);
    // Adds the tabs of the panels added while the row's parent was hidden (as it shows).
    void addWaitingTabs();
    // The panel added last that is still there, with or without its tab yet; null for none.
    TInstrumentFrame* newestPanel() const;
    TInstrumentFrame* panelAt(int aIndex) const;
    // -1 when the panel has no tab.
    int indexOf(const QObject* aPanel) const;

protected:
    // The row shows from the second tab on.
    void tabInserted(int aIndex) override;
    void tabRemoved(int aIndex) override;
    QSize tabSizeHint(int aIndex) const override;
    QSize minimumTabSizeHint(int aIndex) const override;
    void changeEvent(QEvent* event) override;

private:
    static QString textOf(const TInstrumentFrame& aPanel);
    int addTabOf(TInstrumentFrame* aPanel);

    mutable QHash<QString, QSize> fSizes;
    QList<QPointer<TInstrumentFrame>> fWaiting;
};
