/*
 * Checks that a panel's local address decides where it listens and where its client connects from.
 * Two pump panels share one port at different loopback addresses and each answers with its own
 * serial number, while the port-clash warning compares addresses as well as ports. Client panels
 * must connect from the given address and report a bad one by name. A table of simulators, driven
 * through startDevice and stopDevice, checks the listeners, tick boxes and timers each row names,
 * that a second start or stop changes nothing, and that listeners refuse an unusable address.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>
#include <tuple>
#include <vector>

#include "app/frame_factory.h"
#include "core/client_channel.h"
#include "devices/bd_alaris_frame.h"
#include "devices/cozy_baby_instrument_frame.h"
#include "fake_client.h"
#include "fake_server.h"
#include "hl7/egateway_alarms_instrument_frame.h"
#include "panel_test.h"
#include "platform/app_context.h"
#include "platform/local_address.h"
#include "platform/socket_port.h"
#include "platform/tcp_server.h"
#include "recording_dialogs.h"
#include "temp_folder.h"
#include "wait_until.h"

namespace {

// A port free on both addresses right now, for two listeners that share it.
quint16 freePortOn(const QHostAddress& aFirst, const QHostAddress& aSecond) {
    // Up to 20 tries: bind the first address to a system-chosen port, then try that same port on
    // the second. Both servers close at the end of each try, so the port is free when checked but
    // not reserved; 0 means every try failed.
    for (int attempt = 0; attempt < 20; ++attempt) {
        QTcpServer first, second;
        if (!first.listen(aFirst, 0)) continue;
        if (second.listen(aSecond, first.serverPort())) return first.serverPort();
    }
    return 0;
}

// Whether a TCP connection to address:port is taken.
bool reachable(const QString& aAddress, quint16 aPort) {
    // Waits up to 2 s for the connection; a refused or unanswered connection gives false.
    QTcpSocket socket;
    socket.connectToHost(aAddress, aPort);
    return socket.waitForConnected(2000);
}

// Refreshes first, so the label shows the current state.
QString statusOf(TInstrumentFrame& aPanel) {
    aPanel.refreshStatus();
    return aPanel.findChild<QLabel*>(QStringLiteral("lConnection"))->text();
}

// The base fixture builds the first pump as panel; makeSecond adds another for tests that need
// two.
class PumpsAtTheirOwnAddresses : public TPanelTest<TBDAlarisFrame> {
protected:
    PumpsAtTheirOwnAddresses() : TPanelTest(QStringLiteral("BD Alaris Infusion Pump")) {}

    // The second pump is destroyed before the base tears down the first.
    void TearDown() override {
        second.reset();
        TPanelTest::TearDown();
    }

    // The second pump, at its own address, with its own serial number.
    void makeSecond() {
        second = std::make_unique<TBDAlarisFrame>(QStringLiteral("BD Alaris Infusion Pump"));
        second->show();
    }

    // Sets a pump's address, port and first serial number, and ticks cbStartPump1.
    static void configure(TBDAlarisFrame& aPump, const QString& aAddress, quint16 aPort,
                          const QString& aSerial) {
        aPump.findChild<QLineEdit*>(QStringLiteral("eLocalAddress"))->setText(aAddress);
        aPump.findChild<QLineEdit*>(QStringLiteral("ePort"))->setText(QString::number(aPort));
        aPump.findChild<QLineEdit*>(QStringLiteral("eSerialNumber1"))->setText(aSerial);
        aPump.findChild<QCheckBox*>(QStringLiteral("cbStartPump1"))->setChecked(true);
    }

    std::unique_ptr<TBDAlarisFrame> second;
};

TEST_F(PumpsAtTheirOwnAddresses, TwoPumpsShareAPortAndEachAnswersWithItsOwnSerialNumber) {
    const quint16 port = freePortOn(QHostAddress("127.0.0.2"), QHostAddress("127.0.0.3"));
    ASSERT_NE(port, 0);
    makeSecond();
    configure(*panel, "127.0.0.2", port, "1350-00002");
    configure(*second, "127.0.0.3", port, "1350-00003");
    panel->startDevice();
    second->startDevice();
    ASSERT_TRUE(panel->findChild<TTcpServer*>("tcpServer")->active()) << errors().join('\n').toStdString();
    ASSERT_TRUE(second->findChild<TTcpServer*>("tcpServer")->active()) << errors().join('\n').toStdString();
    EXPECT_TRUE(errors().isEmpty());

    // At each address, a "status?" line must come back with that pump's serial number and not the
    // other's.
    for (const auto& [address, own, other] : {std::tuple{"127.0.0.2", "1350-00002", "1350-00003"},
                                              std::tuple{"127.0.0.3", "1350-00003", "1350-00002"}}) {
        SCOPED_TRACE(address);
        TFakeClient client;
        ASSERT_TRUE(client.connectTo(port, QLatin1String(address)));
        const QByteArray reply = client.askLine("status?");
        EXPECT_TRUE(reply.contains(own)) << reply.toStdString();
        EXPECT_FALSE(reply.contains(other));
    }
    // Each listens on its own address only.
    EXPECT_FALSE(reachable("127.0.0.1", port));
    // When a local address is set, the status line names it before the port.
    EXPECT_EQ(statusOf(*panel), QString("Listening on 127.0.0.2:%1 \u00b7 0 clients").arg(port));
    // Not a conflict: the same port at two addresses.
    EXPECT_FALSE(statusOf(*second).contains("Warning"));

    // Stopping the second pump must free only its own address; the first keeps serving on the same
    // port.
    second->stopDevice();
    EXPECT_FALSE(second->findChild<TTcpServer*>("tcpServer")->active());
    EXPECT_FALSE(reachable("127.0.0.3", port));
    EXPECT_TRUE(reachable("127.0.0.2", port));
}

TEST_F(PumpsAtTheirOwnAddresses, ThePortWarningWeighsTheAddresses) {
    makeSecond();
    const struct {
        const char* first;
        const char* second;
        bool warned;
    } cases[] = {
        {"127.0.0.2", "127.0.0.3", false},
        {"127.0.0.2", "127.0.0.2", true},
        // Spellings of one address meet; of two, do not.
        {"::ffff:127.0.0.2", "127.0.0.2", true},
        {"127.0.0.2", "::ffff:127.0.0.3", false},
        {"::1", "127.0.0.1", true},
        {"::1", "127.0.0.2", false},
        // Every address meets every other.
        {"", "127.0.0.3", true},
        {"127.0.0.2", "", true},
        {"", "", true},
    };
    const QString warning =
        "Warning: port 5020 is also the port of BDAlarisInfusionPump (BD Alaris Infusion Pump)";
    // The panel whose address changes says so, as the one loaded second does.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " / " + c.second);
        panel->findChild<QLineEdit*>("eLocalAddress")->setText(c.first);
        second->findChild<QLineEdit*>("eLocalAddress")->setText(c.second);
        EXPECT_EQ(statusOf(*second).contains(warning), c.warned) << statusOf(*second).toStdString();
    }
    // Another port: no clash whatever the addresses.
    second->findChild<QLineEdit*>("ePort")->setText("5021");
    EXPECT_FALSE(statusOf(*second).contains("Warning"));

    // A warning goes from both once the clash has gone, whichever panel moved.
    second->findChild<QLineEdit*>("ePort")->setText("5020");
    panel->findChild<QLineEdit*>("eLocalAddress")->setText("127.0.0.2");
    EXPECT_TRUE(statusOf(*second).contains(warning));
    EXPECT_TRUE(statusOf(*panel).contains(warning));
    second->findChild<QLineEdit*>("eLocalAddress")->setText("127.0.0.3");
    EXPECT_FALSE(statusOf(*second).contains("Warning"));
    EXPECT_FALSE(statusOf(*panel).contains("Warning"));
}

// Skipped where ::1 cannot be bound; the probe closes at the end of its block, before the server
// starts.
TEST(LocalAddress, AServerAtAnIPv6AddressListensThereOnlyAndSaysSo) {
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHostIPv6, 0)) GTEST_SKIP() << "no IPv6 loopback here";
    }
    TTcpServer server;
    server.setLocalAddress(QHostAddress(QHostAddress::LocalHostIPv6));
    // Even with setListenIPv6(false), the explicit ::1 local address is where the server listens,
    // and IPv4 loopback does not reach it.
    server.setListenIPv6(false);
    server.setActive(true);
    EXPECT_TRUE(reachable("::1", server.listeningPort()));
    EXPECT_FALSE(reachable("127.0.0.1", server.listeningPort()));
    // withPort puts an IPv6 address in brackets, giving "[::1]:5020".
    EXPECT_EQ(TLocalAddress::withPort(server.listeningAddress(), 5020), "[::1]:5020");
    server.deactivate();
    // Deactivating clears the listening address.
    EXPECT_TRUE(server.listeningAddress().isNull());
}

// A fake middleware on 127.0.0.1 sees the device at the address the panel gives.
class EGatewayFromItsOwnAddress : public TPanelTest<TeGatewayAlarmsInstrumentFrame> {
protected:
    EGatewayFromItsOwnAddress() : TPanelTest(QStringLiteral("Mindray eGateway Alarm Channel")) {}
};

TEST_F(EGatewayFromItsOwnAddress, ConnectsFromTheLocalAddressAndABadOneIsReportedByName) {
    TFakeServer middleware;
    edit("ePort")->setText(QString::number(middleware.listen()));
    edit("eLocalAddress")->setText("127.0.0.4");
    panel->startDevice();
    click("bSendAlarm");
    ASSERT_TRUE(middleware.waitForConnections(1)) << errors().join('\n').toStdString();
    EXPECT_EQ(middleware.peerAddress(0).toString(), "127.0.0.4");
    EXPECT_TRUE(waitUntil([&] {
        return statusOf(*panel).startsWith(
            QString("Alarms: connected to 127.0.0.1:%1 from 127.0.0.4").arg(middleware.port()));
    })) << statusOf(*panel).toStdString();

    // Stopping must untick cbEnabled and close the alarm channel's port.
    panel->stopDevice();
    EXPECT_FALSE(control<QCheckBox>("cbEnabled")->isChecked());
    EXPECT_FALSE(control<TClientChannel>("alarmPort")->port().isOpen());

    // Each bad address, whether unparsable, multicast, broadcast or otherwise unusable, must give
    // exactly one error that starts with the panel name and quotes the address, and must not raise
    // the middleware's count of one connection.
    for (const char* bad : {"192.0.2.1", "not an address", "224.0.0.1", "255.255.255.255", "ff02::1"}) {
        SCOPED_TRACE(bad);
        // Cleared each round, so the single error counted belongs to this address.
        TRecordingDialogs::instance().clear();
        edit("eLocalAddress")->setText(bad);
        panel->startDevice();
        click("bSendAlarm");
        ASSERT_EQ(errors().size(), 1);
        EXPECT_TRUE(errors().first().startsWith("Mindray eGateway Alarm Channel: "))
            << errors().first().toStdString();
        EXPECT_TRUE(errors().first().contains(bad)) << errors().first().toStdString();
        EXPECT_EQ(middleware.connectionCount(), 1);
    }
}

class CozyBabyClientFromItsOwnAddress : public TPanelTest<TCozyBabyInstrumentFrame> {
protected:
    CozyBabyClientFromItsOwnAddress() : TPanelTest(QStringLiteral("Cozy Baby")) {}
};

// Same checks as for the alarm channel, with one bad address; the click on rbActionsItem0 is what
// opens the connection.
TEST_F(CozyBabyClientFromItsOwnAddress, ConnectsFromTheLocalAddressAndABadOneIsReportedByName) {
    TFakeServer middleware;
    edit("ePort")->setText(QString::number(middleware.listen()));
    edit("eLocalAddress")->setText("127.0.0.4");
    click("rbActionsItem0");
    ASSERT_TRUE(middleware.waitForConnections(1)) << errors().join('\n').toStdString();
    EXPECT_EQ(middleware.peerAddress(0).toString(), "127.0.0.4");

    edit("eLocalAddress")->setText("192.0.2.1");
    click("rbActionsItem0");
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors().first().startsWith("Cozy Baby: ")) << errors().first().toStdString();
    EXPECT_TRUE(errors().first().contains("192.0.2.1")) << errors().first().toStdString();
    EXPECT_EQ(middleware.connectionCount(), 1);
}

// Every simulator's start and stop, as its row in the README's table says.
struct TStartRow {
    // Also the prefix expected on errors in ListenerStart.
    const char* instrument;
    // Clicked first: the mode a row starts in.
    std::vector<const char*> before;
    // The listener's server, or its socket port in server mode; none for a client.
    const char* server;
    // Object name of a TSocketPort child, for a row that names no TTcpServer.
    const char* socketPort;
    // What else start ticks, and stop unticks.
    std::vector<const char*> ticks;
    // Timers start runs, and stop ends.
    std::vector<const char*> timers;
};

// Prints a row as its instrument name in googletest output.
void PrintTo(const TStartRow& aRow, std::ostream* aOut) {
    *aOut << aRow.instrument;
}

// An instrument may appear twice, once per mode: the row that clicks rbServer first checks the
// server, the other the client-side ticks and timers. Each row names at least one server, socket
// port, tick box or timer, so expectStarted always checks something.
const TStartRow kStartRows[] = {
    {"BD Alaris Infusion Pump", {}, "tcpServer", nullptr, {"cbEnabled"}, {}},
    {"GE Carescape B650", {}, "testerPort", nullptr, {}, {}},
    {"Dedalus Ormaweb", {}, "tcpServer", nullptr, {}, {}},
    {"Tetronik Oscar", {}, "tcpServer", nullptr, {}, {}},
    {"Axis", {}, "tcpServer", nullptr, {"cbEnabled"}, {}},
    {"QualcommLife Capsule Smartlinx", {}, "tcpServer", nullptr, {"cbEnabled"}, {}},
    {"WebAlarm", {"rbServer"}, "tcpServer", nullptr, {"cbEnabled"}, {}},
    {"WebAlarm", {}, nullptr, nullptr, {"cbEnabled"}, {"TimerHttp"}},
    {"Medical ArticSun 5000", {}, nullptr, "AlarmPort", {"cbEnabled"}, {}},
    {"Cozy Baby", {"rbServer"}, "tcpServer", nullptr, {"cbEnabled"}, {}},
    {"Cozy Baby", {}, nullptr, nullptr, {"edtSec"}, {"TimerSec"}},
    {"Mindray eGateway Alarm Channel", {}, nullptr, nullptr, {"cbEnabled"}, {}},
    {"eGateway7",
     {},
     nullptr,
     nullptr,
     {"cbEnabled", "cAuto", "cAutoResult"},
     {"TimerAuto", "TimerAutoResult"}},
    {"Exprivia", {}, nullptr, nullptr, {"cbEnabled"}, {}},
    {"Recorder", {}, "tcpServer", nullptr, {"cbEnabled"}, {}},
    {"NK Pager Gateway",
     {},
     nullptr,
     nullptr,
     {"cbEnabled", "AutoAlarm", "AutoHeartBeat"},
     {"TimerHeartBeat"}},
};

class StartAndStop : public ::testing::TestWithParam<TStartRow> {
protected:
    // Clearing recorded errors first keeps earlier tests' errors out of this test's final check.
    void SetUp() override {
        TRecordingDialogs::instance().clear();
        // What the panels write (settings, traces below the drive root) stays in the test's folder.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.filePath("settings"));
        TAppContext::setExecutablePath(folder.filePath("bin/tessaly"));
        qputenv("TESSALY_DRIVE_ROOT", folder.path().toLocal8Bit());
        panel.reset(TFrameFactory::NewInstrumentFrame(QLatin1String(GetParam().instrument), nullptr));
        ASSERT_NE(panel, nullptr);
        panel->show();
        for (const char* name : GetParam().before)
            panel->findChild<QAbstractButton*>(QLatin1String(name))->click();
        // Listeners on a port the system picks, at an address of their own.
        if (auto* port = panel->findChild<QLineEdit*>(QStringLiteral("ePort"));
            port && (GetParam().server || GetParam().socketPort))
            port->setText(QStringLiteral("0"));
    }
    // The panel is destroyed before the drive-root variable is removed, so the variable is set for
    // the panel's whole life.
    void TearDown() override {
        panel.reset();
        qunsetenv("TESSALY_DRIVE_ROOT");
    }

    // Whether the simulator is started, by the row's own signs.
    void expectStarted(bool aStarted) {
        const TStartRow& row = GetParam();
        if (row.server) {
            EXPECT_EQ(panel->findChild<TTcpServer*>(QLatin1String(row.server))->active(), aStarted);
        }
        if (row.socketPort) {
            EXPECT_EQ(panel->findChild<TSocketPort*>(QLatin1String(row.socketPort))->isOpen(), aStarted);
        }
        for (const char* name : row.ticks) {
            EXPECT_EQ(panel->findChild<QCheckBox*>(QLatin1String(name))->isChecked(), aStarted) << name;
        }
        for (const char* name : row.timers) {
            EXPECT_EQ(panel->findChild<QTimer*>(QLatin1String(name))->isActive(), aStarted) << name;
        }
    }

    TTempWorkingFolder folder;
    std::unique_ptr<TInstrumentFrame> panel;
};

TEST_P(StartAndStop, StartDoesWhatTheReadmeSaysAndStopUndoesIt) {
    auto* address = panel->findChild<QLineEdit*>(QStringLiteral("eLocalAddress"));
    ASSERT_NE(address, nullptr);
    address->setText(QStringLiteral("127.0.0.5"));
    expectStarted(false);
    panel->startDevice();
    expectStarted(true);
    if (const char* name = GetParam().server) {
        const quint16 port = panel->findChild<TTcpServer*>(QLatin1String(name))->listeningPort();
        EXPECT_TRUE(reachable("127.0.0.5", port));
        EXPECT_TRUE(statusOf(*panel).startsWith(QString("Listening on 127.0.0.5:%1").arg(port)))
            << statusOf(*panel).toStdString();
    }
    // A second start leaves it started, without an error.
    panel->startDevice();
    expectStarted(true);
    panel->stopDevice();
    expectStarted(false);
    panel->stopDevice();
    expectStarted(false);
    // Only the panels' own notes (a log that is not there) may come up; no network error.
    for (const QString& error : TRecordingDialogs::instance().errors()) ADD_FAILURE() << error.toStdString();
}

// A client connects on its first send: its rows are the client tests above.
using ListenerStart = StartAndStop;

// Keeps the rows with a server or socket port: ten of the sixteen.
std::vector<TStartRow> listenerRows() {
    std::vector<TStartRow> rows;
    for (const TStartRow& row : kStartRows)
        if (row.server || row.socketPort) rows.push_back(row);
    return rows;
}

TEST_P(ListenerStart, AnUnusableAddressIsReportedByNameAndNothingListens) {
    const TStartRow& row = GetParam();
    for (const char* bad : {"192.0.2.1", "not an address"}) {
        SCOPED_TRACE(bad);
        TRecordingDialogs::instance().clear();
        panel->findChild<QLineEdit*>(QStringLiteral("eLocalAddress"))->setText(QLatin1String(bad));
        panel->startDevice();
        ASSERT_FALSE(TRecordingDialogs::instance().errors().isEmpty());
        const QString error = TRecordingDialogs::instance().errors().first();
        EXPECT_TRUE(error.startsWith(QLatin1String(row.instrument) + ": ")) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(bad))) << error.toStdString();
        if (row.server) {
            EXPECT_FALSE(panel->findChild<TTcpServer*>(QLatin1String(row.server))->active());
        }
        if (row.socketPort) {
            EXPECT_FALSE(panel->findChild<TSocketPort*>(QLatin1String(row.socketPort))->isOpen());
        }
        panel->stopDevice();
    }
}

// No name generator is given, because an instrument appears in two rows, so instances are numbered
// by row index.
INSTANTIATE_TEST_SUITE_P(EveryPanel, StartAndStop, ::testing::ValuesIn(kStartRows));
INSTANTIATE_TEST_SUITE_P(EveryListener, ListenerStart, ::testing::ValuesIn(listenerRows()));

}  // namespace
