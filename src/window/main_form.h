#pragma once

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QScrollArea>
#include <QStringList>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "core/ui_backlog.h"
#include "window/traffic_model.h"

class QSplitter;
class TInstrumentFrame;
class TMessageNotification;
class TPanelCatalog;
class TPanelTabs;
class TTrafficView;

// The main window: the instrument list with Load, the instrument area where the
// panels stand side by side, and the traffic pane every panel reports into.
class TMainForm : public QWidget {
    Q_OBJECT
public:
    // Makes the panel for a name, placed in the given container; null for no simulator.
    using FrameSource =
        std::function<TInstrumentFrame*(const QString& aName, QWidget* aParent, QObject* AOwner)>;

    // The panels come from the catalog, which also offers a Replay for a family without a simulator.
    explicit TMainForm(const TPanelCatalog& aCatalog, QWidget* parent = nullptr);
    // Tests pass their own source of panels; such a window offers no Replay.
    explicit TMainForm(FrameSource frameSource, QWidget* parent = nullptr);
    ~TMainForm() override;

    // The entries of the instrument list, in order.
    static QStringList instrumentNames();

    // Sets the texts and loads the preselected instrument, if any.
    void LoadInstrumentTester();
    void bLoadInstrumentClick();
    // Returns false when the name has no simulator.
    bool LoadInstrumentFrame(const QString& aName);
    // Loads a Replay named after the family that was loaded without a simulator.
    void bReplayRecordingClick();
    // Any thread: the line is composed now and appended on the UI thread.
    void OnMessageNotification(std::unique_ptr<TMessageNotification> aMessageEvent);
    void CloseButtonClick();

    // The catalog the panels come from; null when a test passed its own source.
    const TPanelCatalog* catalog() const { return fCatalog; }
    QList<TInstrumentFrame*> panels() const;
    // The panel loaded last, of those still loaded; null for none.
    TInstrumentFrame* newestPanel() const;
    // Appends the lines that are still queued (UI thread).
    void flushTraffic();
    TTrafficView& trafficView() const { return *Memo1; }
    // Traffic lines the pane's bounds have dropped, waiting or shown (UI thread).
    qint64 droppedTrafficLines();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildInstrumentArea();
    void scheduleFlush();
    void subscribe();
    void addPanel(TInstrumentFrame* aFrame);
    // Grows the window, within the screen, until the panel shows whole.
    void fitPanel(const TInstrumentFrame* aFrame);
    // Places the window so that its frame takes the rectangle, moved and shrunk onto the screen.
    void placeFrame(QRect aFrame);
    void showPanel(int aIndex);
    // Panels side by side or one per tab, the traffic under them or beside them.
    void arrangePanels();
    void scheduleArrange();
    // The traffic pane's height for 15 rows.
    int trafficMinHeight() const;
    void rememberTrafficShare();

    QFrame* pMain;
    QFrame* pPalette;
    QLabel* lChooseInstrument;
    QLabel* lHeader;
    QComboBox* cbInstrumentList;
    QPushButton* bLoadInstrument;
    QWidget* pArea;
    TPanelTabs* tbPanels;
    QSplitter* spTraffic;
    QSplitter* spDevices;
    QScrollArea* sbInstrumentArea;
    QWidget* pInstrumentList;
    QLabel* lLoadMessage;
    QPushButton* bReplayRecording;
    QString fReplayFamily;
    TTrafficView* Memo1;
    QFrame* pBottom;
    QPushButton* CloseButton;

    const TPanelCatalog* fCatalog = nullptr;
    FrameSource fFrameSource;
    bool fShown = false;
    bool fSubscribed = false;
    bool fArrangeQueued = false;
    bool fTabbed = false;
    bool fShowNewest = false;
    // The traffic pane's extent the user chose by dragging, under and beside the panels; 0: none.
    int fTrafficShare[2] = {0, 0};

    std::mutex fTrafficLock;
    // Each waiting line counts on its sender's backlog share until the pane takes it.
    std::deque<std::pair<TTrafficEntry, TBacklogTicket>> fPending;
    qint64 fPendingBytes = 0;
    qint64 fPendingDropped = 0;
    // Set before the first notification, read by the posting threads.
    int fPendingLimit = TTrafficModel::kDefaultCapacity;
    qint64 fPendingMaxBytes = TTrafficModel::kDefaultMaxBytes;
};
