/*
 * Loads every catalog panel into a window of 1366 by 768 and checks two things: no visible control
 * is clipped by the instrument area's viewport, and each panel's start control and connection
 * label are in view. kPanels pairs each instrument with its start control. settle and waitUntil
 * let the queued rearrangements finish, and shownRect measures how much of a control remains after
 * clipping by each ancestor up to its panel. A second test checks that a panel's header name, with
 * a device name appended, overlaps none of its visible siblings.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <memory>

#include "app/frame_factory.h"
#include "core/instrument_frame.h"
#include "platform/app_context.h"
#include "temp_folder.h"
#include "wait_until.h"
#include "window/main_form.h"

namespace {

// Every panel the instrument list loads, with the control a user starts it with.
const struct {
    const char* instrument;
    const char* start;
} kPanels[] = {
    {"BD Alaris Infusion Pump", "bOpenPort"},
    {"QualcommLife Capsule Smartlinx", "bConnect"},
    {"Mindray eGateway Alarm Channel", "bStartAlarm"},
    {"Tetronik Oscar", "bStart"},
    {"Medical ArticSun 5000", "ButtonOpen"},
    {"Cozy Baby", "edtSec"},
    {"NK Pager Gateway", "AutoAlarm"},
    {"Dedalus Ormaweb", "bStart"},
    {"Axis", "cbEnabled"},
    {"WebAlarm", "cbEnabled"},
    {"GE Carescape B650", "bOpenPort"},
    {"eGateway7", "cAuto"},
    {"Exprivia", "bSend"},
    {"Recorder", "bOpenPort"},
    {"Replay", "bStart"},
};

// Lets the window arrange itself: each arrangement is queued, and may queue another.
void settle() {
    // The round count is fixed; anything that needs more rounds is left to the waitUntil that
    // follows.
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
}

// The part of the control its panel shows, in the coordinates of the area's viewport.
QRect shownRect(const QWidget* aControl, const QWidget* aPanel, const QWidget* aViewport) {
    // Starts in the control's own coordinates. Each step moves the rectangle into the parent and
    // clips it to the parent, so a part that any ancestor hides drops out. aControl must be aPanel
    // or one of its descendants, otherwise the walk reaches a null parent.
    QRect rect = aControl->rect();
    for (const QWidget* holder = aControl; holder != aPanel; holder = holder->parentWidget()) {
        rect.translate(holder->pos());
        rect &= holder->parentWidget()->rect();
    }
    // The clipped rectangle is in panel coordinates; adding the panel's origin mapped to the
    // viewport moves it into viewport coordinates.
    return rect.translated(aPanel->mapTo(aViewport, QPoint(0, 0)));
}

class PanelFit : public ::testing::Test {
protected:
    void SetUp() override {
        TAppContext::setExecutablePath(folder.filePath("bin/tessaly"));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.filePath("settings"));
    }

    TTempWorkingFolder folder;
};

}  // namespace

// Each panel gets a fresh window, so it is measured alone; showNormal leaves the maximized start
// so that the later resize takes effect.
TEST_F(PanelFit, EveryPanelShowsWholeAt1366x768) {
    for (const auto& c : kPanels) {
        TMainForm form(TFrameFactory::catalog());
        form.show();
        form.showNormal();
        auto* list = form.findChild<QComboBox*>("cbInstrumentList");
        list->setCurrentIndex(list->findText(QLatin1String(c.instrument)));
        form.findChild<QPushButton*>("bLoadInstrument")->click();
        ASSERT_EQ(form.panels().size(), 1) << c.instrument;
        TInstrumentFrame* panel = form.panels().first();
        // The enable box is ticked only where it is not hidden, since enabling can make the panel
        // taller.
        if (auto* enable = panel->findChild<QCheckBox*>("cbEnabled"); !enable->isHidden())
            enable->setChecked(true);
        // Loading grew the window onto the test screen; the user's screen is this one.
        form.resize(1366, 768);
        const QWidget* viewport = form.findChild<QScrollArea*>("sbInstrumentArea")->viewport();
        // Lists visible controls whose shown part extends past the viewport, by object name or
        // else by class name; a control clipped away entirely has an empty shown rectangle and is
        // not listed.
        const auto cut = [&] {
            QStringList names;
            for (const QWidget* control : panel->findChildren<QWidget*>()) {
                if (!control->isVisibleTo(panel)) continue;
                const QRect shown = shownRect(control, panel, viewport);
                if (!shown.isEmpty() && !viewport->rect().contains(shown))
                    names << (control->objectName().isEmpty()
                                  ? QString::fromLatin1(control->metaObject()->className())
                                  : control->objectName());
            }
            return names;
        };
        settle();
        (void)waitUntil([&] { return cut().isEmpty(); });
        EXPECT_EQ(cut().join(", ").toStdString(), "")
            << c.instrument << " of " << panel->wholeSize().height() << " px cut in a viewport of "
            << viewport->width() << " x " << viewport->height();
        for (const char* name : {c.start, "lConnection"}) {
            const auto* control = panel->findChild<QWidget*>(QLatin1String(name));
            ASSERT_TRUE(control) << c.instrument << " " << name;
            EXPECT_TRUE(control->isVisible()) << c.instrument << " " << name;
            EXPECT_TRUE(viewport->rect().contains(shownRect(control, panel, viewport)))
                << c.instrument << " " << name;
        }
    }
}

// Panels come straight from the factory, with no window. The header label must end with the device
// name in parentheses and intersect no visible direct sibling.
TEST_F(PanelFit, ANamedPanelsHeaderNameStopsBeforeTheControlsBesideIt) {
    QWidget parent;
    for (const auto& c : kPanels) {
        TInstrumentFrame* panel = TFrameFactory::NewInstrumentFrame(QLatin1String(c.instrument), &parent);
        ASSERT_TRUE(panel) << c.instrument;
        panel->setDeviceName("Gateway");
        const auto* name = panel->findChild<QLabel*>("lInstrumentName");
        EXPECT_TRUE(name->text().endsWith("(Gateway)")) << c.instrument;
        for (const QWidget* control :
             name->parentWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (control == name || control->isHidden()) continue;
            EXPECT_FALSE(control->geometry().intersects(name->geometry()))
                << c.instrument << ": the name covers " << control->objectName().toStdString();
        }
    }
}
