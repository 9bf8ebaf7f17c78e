/*
 * Tests the main form's device list with probe panels that carry only the controls the list reads,
 * and checks the role-dependent address of real panels. The fixture builds a TMainForm whose
 * factory makes a listening probe for every instrument except the Mindray gateway, which becomes a
 * client with a peer box. Each test loads panels, calls refresh to update the list, and reads the
 * filtered model through shown.
 */
#include "window/device_list.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>

#include "app/frame_factory.h"
#include "core/instrument_frame.h"
#include "platform/app_context.h"
#include "platform/errors.h"
#include "platform/tcp_server.h"
#include "temp_folder.h"
#include "wait_until.h"
#include "window/control_index.h"
#include "window/main_form.h"

namespace {

// A listener or a client, as the device list reads them: port box, peer box, status, last error.
class TProbeDevice : public TInstrumentFrame {
public:
    TProbeDevice(const QString& aName, bool aListens) : TInstrumentFrame(aName) {
        auto* port = new QLineEdit(aListens ? "5020" : "7500", body());
        port->setObjectName("ePort");
        if (aListens) {
            server = new TTcpServer(this);
            server->setObjectName("tcpServer");
            watch(server);
        } else {
            auto* peer = new QLineEdit("127.0.0.1", body());
            peer->setObjectName("eIP");
        }
    }
    // Posts aText as traffic with its Latin-1 bytes as payload; the test below counts aRx true
    // under In and false under Out.
    void send(const QString& aText, bool aRx) { ScriviMemo(aText, aRx, aText.toLatin1()); }
    TTcpServer* server = nullptr;
};

class DeviceList : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings and the executable path point into the temporary folder, so the form reads and
        // writes nothing outside it.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.filePath("settings"));
        TAppContext::setExecutablePath(folder.filePath("bin/tessaly"));
        form = std::make_unique<TMainForm>(
            [](const QString& name, QWidget* parent, QObject*) -> TInstrumentFrame* {
                // Only the gateway's name makes a client; every other name makes a listener.
                return TFrameFactory::place(new TProbeDevice(name, name != "Mindray eGateway Alarm Channel"),
                                            parent);
            });
        form->show();
        list = form->findChild<TDeviceList*>();
        // An ASSERT in SetUp ends the test when the form holds no device list.
        ASSERT_NE(list, nullptr);
    }
    void TearDown() override { form.reset(); }

    TProbeDevice* load(const QString& aName) {
        EXPECT_TRUE(form->LoadInstrumentFrame(aName));
        // The newly loaded panel is last in panels(), and the cast holds because this factory
        // makes only TProbeDevice.
        return static_cast<TProbeDevice*>(form->panels().last());
    }
    // Reads the filtered model, so rows the filter hides are left out.
    QStringList shown(int aColumn) const {
        QStringList cells;
        for (int row = 0; row < list->filter().rowCount(); ++row)
            cells << list->filter().index(row, aColumn).data().toString();
        return cells;
    }

    TTempWorkingFolder folder;
    std::unique_ptr<TMainForm> form;
    TDeviceList* list = nullptr;
};

}  // namespace

TEST_F(DeviceList, ShowsEachDeviceWithAddressStatusCountsAndLastError) {
    EXPECT_EQ(list->refreshTimer().interval(), TDeviceList::kRefreshMs);
    TProbeDevice* pump = load("BD Alaris Infusion Pump");
    list->refresh();
    // One device needs no list.
    EXPECT_FALSE(list->isVisible());
    TProbeDevice* gateway = load("Mindray eGateway Alarm Channel");
    gateway->setDeviceName("Gateway");
    // Starts listening, and the status cell then names the port the server got.
    pump->server->setActive(true);
    pump->send("status?", true);
    pump->send("<Pump/>", false);
    pump->send("again", true);
    // The gateway gets a last error; the pump has none and shows an empty cell.
    gateway->noteError("Connection refused");
    list->refresh();
    EXPECT_TRUE(list->isVisible());
    ASSERT_EQ(list->model().rowCount(), 2);
    using C = TDeviceListModel;
    // With no name set, the name is the instrument without spaces: "BD Alaris Infusion Pump"
    // becomes "BDAlarisInfusionPump".
    EXPECT_EQ(shown(C::Name), QStringList({"BDAlarisInfusionPump", "Gateway"}));
    EXPECT_EQ(shown(C::Instrument),
              QStringList({"BD Alaris Infusion Pump", "Mindray eGateway Alarm Channel"}));
    EXPECT_EQ(shown(C::Address), QStringList({"*:5020", "127.0.0.1:7500"}));
    EXPECT_EQ(shown(C::Status).first(),
              QStringLiteral("Listening on :%1 \u00b7 0 clients").arg(pump->server->listeningPort()));
    // The pump received two messages and sent one, and the gateway posted nothing.
    EXPECT_EQ(shown(C::In), QStringList({"2", "0"}));
    EXPECT_EQ(shown(C::Out), QStringList({"1", "0"}));
    EXPECT_EQ(shown(C::LastError), QStringList({"", "Connection refused"}));

    // GET /devices answers the same columns.
    const QJsonArray rows = TDeviceListModel::json(form->panels());
    ASSERT_EQ(rows.size(), 2);
    // Here in and out are JSON numbers, while the view shows them as strings.
    EXPECT_EQ(rows.at(0).toObject(), (QJsonObject{{"name", "BDAlarisInfusionPump"},
                                                  {"instrument", "BD Alaris Infusion Pump"},
                                                  {"address", "*:5020"},
                                                  {"status", shown(C::Status).first()},
                                                  {"in", 2},
                                                  {"out", 1},
                                                  {"lastError", ""}}));
    EXPECT_EQ(rows.at(1).toObject().value("lastError").toString(), "Connection refused");
}

TEST_F(DeviceList, ShowsNameAddressAndStatusWholeAtItsFirstWidth) {
    // At 1366 by 768, the name, address and status columns must show whole and lie within the
    // viewport.
    form->resize(1366, 768);
    TProbeDevice* pump = load("BD Alaris Infusion Pump");
    load("Mindray eGateway Alarm Channel")->setDeviceName("Ward7NorthGatewayChannel");
    pump->server->setActive(true);
    list->refresh();
    // Processing events lets the view lay out its columns before their widths are read.
    QCoreApplication::processEvents();
    auto* view = list->findChild<QTableView*>("tvDevices");
    const QFontMetrics metrics = view->fontMetrics();
    using C = TDeviceListModel;
    for (const int column : {C::Name, C::Address, C::Status}) {
        int widest = 0;
        for (const QString& text : shown(column)) widest = std::max(widest, metrics.horizontalAdvance(text));
        // The column must be wider than its widest text as measured in the view's font.
        EXPECT_GT(view->columnWidth(column), widest) << column;
        EXPECT_LE(view->columnViewportPosition(column) + view->columnWidth(column), view->viewport()->width())
            << column << ": in view without scrolling";
    }
    // A column a user narrowed stays as the user left it.
    view->setColumnWidth(C::Name, 40);
    list->refresh();
    EXPECT_EQ(view->columnWidth(C::Name), 40);
    // A name cut off by a narrow column stays readable through its tool tip.
    EXPECT_EQ(view->model()->index(1, C::Name).data(Qt::ToolTipRole).toString(), "Ward7NorthGatewayChannel");
}

TEST_F(DeviceList, FiltersByNameOrInstrumentAsTheTrafficPaneDoes) {
    // Loading the pump twice names the second one BDAlarisInfusionPump2.
    for (const char* name :
         {"BD Alaris Infusion Pump", "BD Alaris Infusion Pump", "Axis", "Mindray eGateway Alarm Channel"})
        load(name);
    list->refresh();
    auto* filter = list->findChild<QLineEdit*>("eDeviceFilter");
    auto* regex = list->findChild<QCheckBox*>("cbDeviceRegex");
    const struct {
        const char* text;
        bool regex;
        QStringList names;
    } cases[] = {
        {"", false, {"BDAlarisInfusionPump", "BDAlarisInfusionPump2", "Axis", "MindrayeGatewayAlarmChannel"}},
        {"pump2", false, {"BDAlarisInfusionPump2"}},
        {"egateway alarm", false, {"MindrayeGatewayAlarmChannel"}},
        {"^(axis|bd)", true, {"BDAlarisInfusionPump", "BDAlarisInfusionPump2", "Axis"}},
        {"Pump\\d$", true, {"BDAlarisInfusionPump2"}},
        // An invalid expression filters nothing.
        {"(", true, {"BDAlarisInfusionPump", "BDAlarisInfusionPump2", "Axis", "MindrayeGatewayAlarmChannel"}},
    };
    // The regex box is set before the text. "egateway alarm" matches the instrument, not the name,
    // and "^(axis|bd)" shows that expressions also ignore case.
    for (const auto& c : cases) {
        regex->setChecked(c.regex);
        filter->setText(c.text);
        EXPECT_EQ(shown(TDeviceListModel::Name), c.names) << c.text;
    }
    // A device loaded while a filter is on shows when it matches.
    filter->setText("axis");
    regex->setChecked(false);
    // A second Axis is named Axis2 and shows under the "axis" filter after refresh.
    load("Axis");
    list->refresh();
    EXPECT_EQ(shown(TDeviceListModel::Name), QStringList({"Axis", "Axis2"}));
}

TEST_F(DeviceList, SelectingADeviceBringsItsPanelIntoView) {
    // Six panels are more than a 900-wide form shows, so the area scrolls horizontally.
    for (int i = 0; i < 6; ++i) load("Axis");
    list->refresh();
    auto* view = list->findChild<QTableView*>("tvDevices");
    auto* area = form->findChild<QScrollArea*>("sbInstrumentArea");
    QSignalSpy chosen(list, &TDeviceList::panelChosen);
    form->resize(900, 700);
    // Waits for the resize to take effect; without a scroll range, the position check below would
    // prove nothing.
    ASSERT_TRUE(waitUntil([&] { return area->horizontalScrollBar()->maximum() > 0; }));
    // Row 4 of the filtered model is the fifth panel, and selecting it emits panelChosen once with
    // that panel.
    view->setCurrentIndex(list->filter().index(4, 0));
    ASSERT_EQ(chosen.size(), 1);
    TInstrumentFrame* fifth = form->panels().at(4);
    EXPECT_EQ(chosen.first().first().value<TInstrumentFrame*>(), fifth);
    // The area scrolls the panel's left edge to the start, clamped to the scroll maximum.
    EXPECT_EQ(area->horizontalScrollBar()->value(), std::min(area->horizontalScrollBar()->maximum(),
                                                             fifth->mapTo(area->widget(), QPoint(0, 0)).x()));
    EXPECT_GT(area->horizontalScrollBar()->value(), 0);
}

TEST_F(DeviceList, ControlsAreFoundAfterRenamesLateControlsAndPanelsGone) {
    // A control is named as Panel.control or bare, and a bare name must be unique across panels.
    TControlIndex& index = TControlIndex::of(*form);
    TProbeDevice* first = load("Axis");
    EXPECT_EQ(index.control("Axis.ePort"), first->findChild<QLineEdit*>("ePort"));
    first->setDeviceName("Bed1");
    EXPECT_EQ(index.control("Bed1.ePort"), first->findChild<QLineEdit*>("ePort"));
    // After the rename, the old panel name throws TError.
    EXPECT_THROW(index.control("Axis.ePort"), TError);
    // A control made after the panel was first looked at.
    auto* late = new QLineEdit(first);
    late->setObjectName("eLate");
    EXPECT_EQ(index.control("eLate"), late);
    delete late;
    // Deleting the control also drops it from the index.
    EXPECT_THROW(index.control("Bed1.eLate"), TError);
    TProbeDevice* second = load("Axis");
    try {
        index.control("ePort");
        ADD_FAILURE() << "a bare name two panels have";
    } catch (const TError& error) {
        // The error lists each qualified name in panel order.
        EXPECT_EQ(error.text(),
                  "unknown control ePort: several panels have it, name the panel: Bed1.ePort, Axis.ePort");
    }
    // Deleting a panel makes the bare name unique again.
    delete first;
    EXPECT_EQ(index.control("ePort"), second->findChild<QLineEdit*>("ePort"));
    EXPECT_THROW(index.control("Bed1.ePort"), TError);
    // Controls of the form itself are found by bare name too.
    EXPECT_EQ(index.control("bLoadInstrument")->objectName(), "bLoadInstrument");
    // Fault controls no one has opened are made when an action names one.
    second->faults();
    // Calling faults() alone has not made the fault controls.
    EXPECT_EQ(second->findChild<QLineEdit*>("eFaultDelay"), nullptr);
    // Naming the control makes it, so findChild finds it afterwards.
    QWidget* delay = index.control("Axis.eFaultDelay");
    EXPECT_EQ(delay, second->findChild<QLineEdit*>("eFaultDelay"));
    EXPECT_NE(delay, nullptr);
}

// Panels that listen in one role and connect in the other show what the role in use needs.
TEST(DeviceAddress, FollowsTheRoleInUse) {
    // With no fixture, the test sets up its own folder and settings.
    TTempWorkingFolder folder;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.filePath("settings"));
    struct TCase {
        const char* instrument;
        const char* role;
        QString address;
    };
    const TCase cases[] = {
        {"Cozy Baby", "rbServer", "*:4567"},
        {"Cozy Baby", "rbClient", QStringLiteral("127.0.0.5 \u2192 127.0.0.1:4567")},
        {"WebAlarm", "rbServer", "*:20010"},
        {"Replay", "Server", "*:9101"},
        {"Replay", "Client", QStringLiteral("127.0.0.5 \u2192 127.0.0.1:7500")},
    };
    for (const TCase& c : cases) {
        std::unique_ptr<TInstrumentFrame> panel(TFrameFactory::NewInstrumentFrame(c.instrument, nullptr));
        ASSERT_NE(panel, nullptr) << c.instrument;
        // Some panels name their role buttons by object name and others by text, so both are
        // matched.
        for (QAbstractButton* button : panel->findChildren<QAbstractButton*>())
            if (button->objectName() == c.role || button->text() == c.role) button->click();
        // A client address shows the local address, an arrow, then the peer, so the local box is
        // filled to give 127.0.0.5.
        if (QString(c.address).contains(u'\u2192'))
            panel->findChild<QLineEdit*>("eLocalAddress")->setText("127.0.0.5");
        // TDeviceRow::of reads the panel alone, with no form or list.
        EXPECT_EQ(TDeviceRow::of(*panel).address, c.address) << c.instrument << ' ' << c.role;
        // A listener out of use claims no port.
        EXPECT_EQ(panel->defaultPorts().isEmpty(), QString(c.address).contains(u'\u2192'))
            << c.instrument << ' ' << c.role;
    }
}
