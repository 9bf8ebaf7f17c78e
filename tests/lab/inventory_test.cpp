#include "lab/inventory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSettings>
#include <QTableView>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "app/frame_factory.h"
#include "core/instrument_frame.h"
#include "fake_client.h"
#include "lab/automation.h"
#include "lab/inventory_loader.h"
#include "platform/app_context.h"
#include "platform/descriptor_limit.h"
#include "platform/errors.h"
#include "temp_folder.h"
#include "tessaly_process.h"
#include "wait_until.h"
#include "window/device_list.h"
#include "window/main_form.h"
#include "window/traffic_view.h"

namespace {

// The checks of this program, but 10.x counts as another machine's whatever the interfaces say.
TInventoryChecks checks() {
    TInventoryChecks checks;
    // Only these five instruments are known. Entries match them case-insensitively: the lowercase
    // gateway entry in the first test is stored in the spelling listed here.
    checks.instruments = {"BD Alaris Infusion Pump", "GE Carescape B650", "Mindray eGateway Alarm Channel",
                          "Axis", "Replay"};
    // An entry without port: takes its instrument's port from this map. So two bare entries of the
    // 9001 instrument clash, and a bare pump listens on 5020. The gateway has no entry here.
    checks.listenerPorts = {
        {"BD Alaris Infusion Pump", 5020}, {"GE Carescape B650", 5123}, {"Axis", 9001}, {"Replay", 9101}};
    // A name held by a panel already loaded; any entry that uses it is refused as taken.
    checks.takenNames = {"Loaded"};
    checks.takenPorts = {{{"127.0.0.9", 5030}, "LoadedPump"}};
    // Any address that does not start with 10. counts as local. Tests put their devices on 127.x
    // and use 10.x for devices of another machine in the shard tests.
    checks.isLocal = [](const QString& address) { return !address.startsWith("10."); };
    return checks;
}

// Reads text under the name ward.yaml, which begins every expected location, with the checks
// above.
TInventory::TResult read(const QByteArray& text) {
    return TInventory::read(text, "ward.yaml", checks());
}

}  // namespace

TEST(Inventory, ACountEntryMakesItsNumberedDevicesWithTheDefaults) {
    // The first entry expands to 200 pumps with {n} running 1 to 200. The second entry overrides
    // the default start and gives its own faults.
    const TInventory::TResult result = read(R"(# a ward
defaults:
  start: true
  faults:
    delay: 50
devices:
  - instrument: BD Alaris Infusion Pump
    name: Pump{n}          # {n} runs 1..count
    count: 200
    address: 127.0.1.{n}
    port: 5020
    set:
      eSerialNumber1: "1350-{n:05}"
    tick: cbStartPump1
  - instrument: mindray egateway alarm channel
    name: Gateway
    address: 127.0.2.1
    peer: 127.0.0.1:7500
    start: false
    faults:
      reset once: true
      ack: AE
)");
    // The errors are joined into the failure message so that a failing read shows every error, not
    // only a count.
    ASSERT_TRUE(result.errors.isEmpty()) << result.errors.join('\n').toStdString();
    // 200 numbered pumps plus the single gateway entry make 201 devices in file order.
    ASSERT_EQ(result.devices.size(), 201);
    for (int n : {1, 37, 200}) {
        const TDeviceSpec& pump = result.devices.at(n - 1);
        EXPECT_EQ(pump.instrument, "BD Alaris Infusion Pump");
        EXPECT_EQ(pump.name, QStringLiteral("Pump%1").arg(n));
        EXPECT_EQ(pump.address, QStringLiteral("127.0.1.%1").arg(n));
        // Ports are kept as text, as they will be typed into the panel's port box.
        EXPECT_EQ(pump.port, "5020");
        EXPECT_EQ(pump.values, (QList<std::pair<QString, QString>>{
                                   {"eSerialNumber1", QStringLiteral("1350-%1").arg(n, 5, 10, QChar('0'))}}));
        EXPECT_EQ(pump.ticks, QStringList{"cbStartPump1"});
        // The defaults' fault key delay is stored under its control name eFaultDelay, so a copy
        // inherits defaults it does not override.
        EXPECT_EQ(pump.faults, (QList<std::pair<QString, QString>>{{"eFaultDelay", "50"}}));
        EXPECT_TRUE(pump.start);
        EXPECT_EQ(pump.where, QStringLiteral("ward.yaml:7: entry 1 (Pump%1)").arg(n));
    }
    const TDeviceSpec& gateway = result.devices.last();
    // The lowercase instrument in the file is stored in the canonical spelling from the checks.
    EXPECT_EQ(gateway.instrument, "Mindray eGateway Alarm Channel");
    EXPECT_EQ(gateway.address, "127.0.2.1");
    // peer HOST:PORT is split at the colon into peerHost and peerPort.
    EXPECT_EQ(gateway.peerHost, "127.0.0.1");
    EXPECT_EQ(gateway.peerPort, "7500");
    EXPECT_FALSE(gateway.start);
    // The entry's own faults replace the default faults rather than adding to them: eFaultDelay
    // from the defaults is absent here. reset once becomes cbFaultResetOnce, and ack becomes
    // cbFaultAck.
    EXPECT_EQ(gateway.faults,
              (QList<std::pair<QString, QString>>{{"cbFaultResetOnce", "true"}, {"cbFaultAck", "AE"}}));
}

TEST(Inventory, EachWrongEntryNamesItsLineAndEntryAndNothingLoads) {
    // Each case pairs a file text with the prefix its first error must start with. An empty prefix
    // means the file must read cleanly.
    const struct {
        const char* file;
        const char* error;
    } cases[] = {
        {"devices:\n  - instrument: Terumo\n", "ward.yaml:2: entry 1: unknown instrument Terumo; valid: "},
        {"devices:\n  - instrument: Axis\n    name: A\n  - instrument: Axis\n    name: A\n    port: 9002\n",
         "ward.yaml:5: entry 2 (A): duplicate name A, also at ward.yaml:2: entry 1 (A)"},
        {"devices:\n  - instrument: Axis\n    name: Pump{n}\n    count: 2\n    port: 9{n}\n",
         ""},  // distinct names and ports: fine
        {"devices:\n  - instrument: Axis\n    name: Loaded\n",
         "ward.yaml:3: entry 1 (Loaded): name Loaded is taken"},
        {"devices:\n  - instrument: Axis\n    name: a.b\n",
         "ward.yaml:3: entry 1 (a.b): name a.b may hold only"},
        {"devices:\n  - instrument: Axis\n    address: 10.1.2.3\n",
         "ward.yaml:3: entry 1: address 10.1.2.3 is not on this machine"},
        {"devices:\n  - instrument: Axis\n    address: 127.0.1.{n}\n    count: 300\n",
         "ward.yaml:3: entry 1 (copy 256): address 127.0.1.256 is not an IP address"},
        {"devices:\n  - instrument: BD Alaris Infusion Pump\n    address: 127.0.0.2\n"
         "  - instrument: BD Alaris Infusion Pump\n    address: 127.0.0.2\n",
         "ward.yaml:4: entry 2: port 5020 on 127.0.0.2 is taken twice, also at ward.yaml:2: entry 1"},
        {"devices:\n  - instrument: Axis\n    port: 5020\n  - instrument: BD Alaris Infusion Pump\n"
         "    address: 127.0.0.3\n",
         "ward.yaml:4: entry 2: port 5020 on 127.0.0.3 is taken twice, also at ward.yaml:2: entry 1"},
        // Every listener counts, and so do the ports loaded panels hold.
        {"devices:\n  - instrument: Replay\n  - instrument: Replay\n",
         "ward.yaml:3: entry 2: port 9101 on every address is taken twice, also at ward.yaml:2: entry 1"},
        {"devices:\n  - instrument: Replay\n    choose:\n      rgRole: Client\n    count: 2\n", ""},
        {"devices:\n  - instrument: BD Alaris Infusion Pump\n    address: 127.0.0.9\n    port: 5030\n",
         "ward.yaml:4: entry 1: port 5030 on 127.0.0.9 is taken twice, also at the loaded panel LoadedPump"},
        {"devices:\n  - instrument: BD Alaris Infusion Pump\n    port: 5030\n",
         "ward.yaml:3: entry 1: port 5030 on every address is taken twice, also at the loaded panel "
         "LoadedPump"},
        {"devices:\n  - instrument: Axis\n    port: 70000\n",
         "ward.yaml:3: entry 1: port 70000 is not a port"},
        {"devices:\n  - instrument: Axis\n    peer: 127.0.0.1:7500\n",
         "ward.yaml:3: entry 1: peer is for devices that connect; Axis listens"},
        {"devices:\n  - instrument: Mindray eGateway Alarm Channel\n    peer: 127.0.0.1\n",
         "ward.yaml:3: entry 1: peer 127.0.0.1 needs HOST:PORT"},
        {"devices:\n  - instrument: Axis\n    count: 0\n",
         "ward.yaml:3: entry 1: count needs a number from 1 to"},
        {"devices:\n  - instrument: Axis\n    colour: red\n",
         "ward.yaml:3: entry 1: unknown key colour; known: "},
        {"devices:\n  - instrument: Axis\n    faults:\n      explode: 1\n",
         "ward.yaml:4: entry 1: unknown fault explode"},
        {"devices:\n  - instrument: Axis\n    start: maybe\n",
         "ward.yaml:3: entry 1: start needs true or false"},
        {"devices:\n  - instrument: Axis\n    set: ePort\n",
         "ward.yaml:3: entry 1: set needs control: value lines"},
        {"devices:\n  - name: X\n", "ward.yaml:2: entry 1: needs instrument:"},
        // A typo of {n} in a value is refused as it is in a name; a GUID's braces are text.
        {"devices:\n  - instrument: Axis\n    count: 2\n    set:\n      eSerial: \"S-{n:5}\"\n",
         "ward.yaml:5: entry 1: set eSerial: {n:5} is no placeholder; write {n} or {n:0W}"},
        {"devices:\n  - instrument: Axis\n    set:\n      eA: \"{n:0}\"\n",
         "ward.yaml:4: entry 1: set eA: {n:0} is"},
        {"devices:\n  - instrument: Axis\n    set:\n      eA: \"{n:021}\"\n",
         "ward.yaml:4: entry 1: set eA: {n:021}"},
        {"devices:\n  - instrument: Axis\n    choose:\n      cbA: \"{N}\"\n",
         "ward.yaml:4: entry 1: choose cbA: {N}"},
        {"devices:\n  - instrument: Axis\n    set:\n      eA: \"{ n }\"\n",
         "ward.yaml:4: entry 1: set eA: { n }"},
        {"devices:\n  - instrument: Mindray eGateway Alarm Channel\n    peer: \"h{N}:7500\"\n",
         "ward.yaml:3: entry 1: peer: {N} is no placeholder"},
        {"devices:\n  - instrument: Mindray eGateway Alarm Channel\n    count: 2\n    set:\n      eA: "
         "\"{8B1D19E9-0000}-{n:02}-{n}\"\n",
         ""},
        {"devices:\n  - instrument: Axis\n    set:\n      eA: \"Caff\xe8 \xff\"\n",
         "ward.yaml:4: file: bytes that are not UTF-8"},
        {"devices:\n  - instrument: Axis\n    set:\n      eA: \"caf\xc3\xa9 \xe2\x82\xac "
         "\xf0\x9f\x98\x80\"\n",
         ""},
        {"devices:\n  - instrument: Axis\n    set:\n      eA: \"\xc0\xaf\"\n",
         "ward.yaml:4: file: bytes that are not"},
        {"devices:\n  - instrument: [Axis\n", "ward.yaml:3: file: "},
        {"pumps: 3\n", "ward.yaml:1: file: unknown key pumps"},
        {"", "ward.yaml:1: file: needs a devices: list"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const TInventory::TResult result = read(c.file);
        // An empty expected error means any error at all fails the case.
        if (QByteArray(c.error).isEmpty()) {
            EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join('\n').toStdString();
            continue;
        }
        ASSERT_FALSE(result.errors.isEmpty());
        // Only the first error's prefix is compared, so a case pins the start of the message and
        // later text may vary, such as the list of valid instruments.
        EXPECT_TRUE(result.errors.first().startsWith(QLatin1String(c.error)))
            << result.errors.first().toStdString();
        // Any error leaves the device list empty, so a partly wrong file never yields some of its
        // devices.
        EXPECT_TRUE(result.devices.isEmpty());
    }
}

TEST(Inventory, OnePortServesEachAddressOnceAndEveryAddressClashesWithAll) {
    // Three listeners share port 5020 without a clash because each binds its own address: the two
    // pumps take their default 5020, and the third entry sets it explicitly.
    const TInventory::TResult shared = read(R"(devices:
  - instrument: BD Alaris Infusion Pump
    address: 127.0.0.2
  - instrument: BD Alaris Infusion Pump
    address: 127.0.0.3
  - instrument: GE Carescape B650
    port: 5020
    address: 127.0.0.4
)");
    EXPECT_TRUE(shared.errors.isEmpty()) << shared.errors.join('\n').toStdString();
    EXPECT_EQ(shared.devices.size(), 3);
    // A listener on every address (none given) takes the port from each one, either way round.
    for (const char* file :
         {"devices:\n  - instrument: Axis\n  - instrument: Axis\n    address: 127.0.0.9\n",
          "devices:\n  - instrument: Axis\n    address: 127.0.0.9\n  - instrument: Axis\n"}) {
        // Whichever entry comes first, the one without address: binds every address and so clashes
        // with the other on 9001. Exactly one error is reported.
        const TInventory::TResult result = read(file);
        ASSERT_EQ(result.errors.size(), 1) << file;
        EXPECT_TRUE(result.errors.first().contains("port 9001 on ")) << result.errors.first().toStdString();
    }
}

// A file too big is refused unread, a device that never ends too, and a pipe is
// read as the stream it is.
TEST(Inventory, TheFileIsReadWithinItsBoundAndAPipeAsAStream) {
    // A temporary working folder, removed with the test, holds the big file and the pipe.
    const TTempWorkingFolder folder;
    const QByteArray ward = "devices:\n  - instrument: Mindray eGateway Alarm Channel\n    count: 3\n";
    QFile big(folder.filePath("big.yaml"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // The ward is valid but padded to more than 2048 bytes, over the 1024 limit set next. The file
    // is refused by size before any parsing.
    big.write(ward + QByteArray(2048, '#'));
    big.close();
    // The limit is static, process-wide state. It is put back to kDefaultMaxBytes before the next
    // read, so later reads and tests see the default.
    TInventory::setMaxBytes(1024);
    TInventory::TResult result = TInventory::readFile(big.fileName(), checks());
    ASSERT_EQ(result.errors.size(), 1);
    EXPECT_EQ(result.errors[0],
              "inventory " + big.fileName() + " is larger than 1024 bytes (the setting Inventory/MaxBytes)");
    TInventory::setMaxBytes(TInventory::kDefaultMaxBytes);

    // /dev/zero would never end. It is refused as a device rather than read up to the byte bound.
    result = TInventory::readFile("/dev/zero", checks());
    EXPECT_EQ(result.errors, QStringList{"cannot read inventory /dev/zero: a device, not a file"});

    const QString fifo = folder.filePath("ward.fifo");
    // Creates a named pipe that only the owner may read and write.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Opening a FIFO for writing blocks until a reader opens it. The writer then sends one byte at
    // a time and flushes each, so the reader must keep reading until end of stream and cannot rely
    // on a size.
    std::thread writer([&] {
        QFile pipe(fifo);
        if (!pipe.open(QIODevice::WriteOnly)) return;
        for (const char piece : ward) {
            pipe.write(&piece, 1);
            pipe.flush();
        }
    });
    // readFile blocks here until the writer closes its end; only then is the whole ward parsed.
    result = TInventory::readFile(fifo, checks());
    // The writer is joined after the read returns, so its thread ends before the folder and the
    // pipe go away.
    writer.join();
    EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join('\n').toStdString();
    // The three gateways of the count: 3 entry arrive intact despite the byte-by-byte writes.
    EXPECT_EQ(result.devices.size(), 3);
}

TEST(Inventory, NumbersFillTheirPlacesPaddedAsAsked) {
    const struct {
        const char* text;
        int n;
        const char* expected;
    } cases[] = {{"Pump{n}", 7, "Pump7"},
                 {"{n:03}-{n}", 7, "007-7"},
                 {"{n:05}", 123456, "123456"},
                 {"{n", 1, "{n"},
                 {"{n:x}", 1, "{n:x}"},
                 {"{m}{n}", 2, "{m}2"},
                 {"127.0.{n}.1", 40, "127.0.40.1"},
                 {"", 3, ""}};
    // Only {n} and {n:0W} are replaced. {n:03} pads 7 to 007, and a width below the number's
    // length leaves 123456 whole. Malformed or foreign braces such as {n, {n:x} and {m} stay as
    // literal text, and empty text stays empty.
    for (const auto& c : cases) EXPECT_EQ(TInventory::numbered(c.text, c.n), c.expected) << c.text;
}

TEST(Inventory, LoopbackAndWildcardAddressesAreOnThisMachine) {
    EXPECT_TRUE(TInventory::isLocalAddress("127.0.0.1"));
    EXPECT_TRUE(TInventory::isLocalAddress("0.0.0.0"));
    EXPECT_TRUE(TInventory::isLocalAddress("::1"));
#ifdef Q_OS_LINUX
    EXPECT_TRUE(TInventory::isLocalAddress("127.3.200.17"));
#endif
    // TEST-NET-3: on no machine's interface.
    EXPECT_FALSE(TInventory::isLocalAddress("203.0.113.7"));
    // A host name is not resolved; it does not count as a local address.
    EXPECT_FALSE(TInventory::isLocalAddress("pump.example"));
}

namespace {

// Pumps with and without names among count: entries, a gateway that connects, and an
// unnamed pump numbered past a named one that holds its plain name.
const QByteArray kShardedWard = R"(devices:
  - instrument: BD Alaris Infusion Pump
    name: BDAlarisInfusionPump
    address: 127.0.1.100
  - instrument: BD Alaris Infusion Pump
    name: Pump{n}
    count: 10
    port: 60{n:02}
    start: true
  - instrument: BD Alaris Infusion Pump
    count: 3
    address: 127.0.2.{n}
    start: true
  - instrument: Mindray eGateway Alarm Channel
    count: 2
    peer: 127.0.0.1:75{n:02}
)";

// The same checks as checks() with the shard set to index of count. shardChecks(0, 1) reads the
// whole file as a single shard.
TInventoryChecks shardChecks(int index, int count) {
    TInventoryChecks checks = ::checks();
    checks.shard = TShard{index, count};
    return checks;
}

}  // namespace

// Every device is in exactly one shard, k mod N in file order, with the name, address and port
// the whole file gives it; an unnamed device too, though its shard loads fewer before it.
TEST(InventoryShard, EachDeviceFallsInOneShardAndKeepsWhatTheWholeFileGivesIt) {
    // 1 + 10 + 3 + 2 entries make 16 devices in file order.
    const TInventory::TResult whole = TInventory::read(kShardedWard, "ward.yaml", shardChecks(0, 1));
    ASSERT_TRUE(whole.errors.isEmpty()) << whole.errors.join('\n').toStdString();
    ASSERT_EQ(whole.devices.size(), 16);
    // What a load of the whole file names its unnamed devices, in order.
    QStringList wholeNames;
    for (const TDeviceSpec& device : whole.devices) wholeNames << device.name;
    // Only sharded reads are expected to carry these names; with one shard each device is compared
    // to the whole read's own name. Indices 11 to 13 are the unnamed pumps, numbered 2 to 4
    // because entry 1 already holds the bare pump base name. Indices 14 and 15 are the two
    // gateways, bare and 2.
    wholeNames.replace(11, "BDAlarisInfusionPump2");
    wholeNames.replace(12, "BDAlarisInfusionPump3");
    wholeNames.replace(13, "BDAlarisInfusionPump4");
    wholeNames.replace(14, "MindrayeGatewayAlarmChannel");
    wholeNames.replace(15, "MindrayeGatewayAlarmChannel2");

    // Counts of 1, 2, 3 and 7 cover no split, an even split, an uneven split, and more shards than
    // some shards have devices to spare.
    for (const int count : {1, 2, 3, 7}) {
        // shardOf[k] records which shard produced whole device k. -1 means none yet, and a second
        // claim fails the check below.
        QList<int> shardOf(whole.devices.size(), -1);
        for (int index = 0; index < count; ++index) {
            const TInventory::TResult shard =
                TInventory::read(kShardedWard, "ward.yaml", shardChecks(index, count));
            ASSERT_TRUE(shard.errors.isEmpty()) << shard.errors.join('\n').toStdString();
            // Shard index holds whole devices index, index + N, index + 2N and so on. So k starts
            // at the shard index and steps by N: shard 1 of 3 holds devices 1, 4, 7, 10 and 13.
            qsizetype k = index;
            for (const TDeviceSpec& device : shard.devices) {
                const QString what = QStringLiteral("shard %1/%2, device %3").arg(index).arg(count).arg(k);
                ASSERT_LT(k, whole.devices.size()) << what.toStdString();
                const TDeviceSpec& expected = whole.devices.at(k);
                EXPECT_EQ(shardOf[k], -1) << what.toStdString();
                shardOf[k] = index;
                // Names, addresses and ports must not depend on the split, although a shard loads
                // fewer devices before an unnamed one.
                EXPECT_EQ(device.name, count == 1 ? expected.name : wholeNames.at(k)) << what.toStdString();
                EXPECT_EQ(device.instrument, expected.instrument) << what.toStdString();
                EXPECT_EQ(device.address, expected.address) << what.toStdString();
                EXPECT_EQ(device.port, expected.port) << what.toStdString();
                EXPECT_EQ(device.peerPort, expected.peerPort) << what.toStdString();
                EXPECT_EQ(device.start, expected.start) << what.toStdString();
                k += count;
            }
        }
        // No device may be left without a shard for any count.
        EXPECT_FALSE(shardOf.contains(-1)) << "N = " << count;
    }
}

// The whole file is checked in every shard, so each refuses a wrong one alike; what belongs to
// the machine (its addresses, its open files) is checked for the shard's own devices only.
TEST(InventoryShard, EveryShardRefusesAWrongFileAndChecksOnlyItsOwnMachine) {
    const QByteArray clash = kShardedWard +
                             "  - instrument: Axis\n    port: 6100\n    address: 127.0.0.1\n"
                             "  - instrument: Axis\n    port: 6100\n";
    // The whole file gives one error. Each of three shards must report the same list, whichever
    // shard the clashing entries fall into.
    const QStringList wholeErrors = TInventory::read(clash, "ward.yaml", shardChecks(0, 1)).errors;
    ASSERT_EQ(wholeErrors.size(), 1);
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(TInventory::read(clash, "ward.yaml", shardChecks(index, 3)).errors, wholeErrors) << index;

    // A named device that an unnamed one before it would be numbered into stops every shard.
    const QByteArray taken =
        "devices:\n  - instrument: Axis\n  - instrument: Axis\n    port: 9003\n"
        "  - instrument: Axis\n    name: Axis2\n    port: 9002\n";
    // The two unnamed entries would be named with the bare base and base 2 at load, so the third
    // entry's explicit base 2 name is refused in both shards. This includes shard 0, which lacks
    // the second entry that would take that name.
    for (int index = 0; index < 2; ++index)
        EXPECT_EQ(
            TInventory::read(taken, "ward.yaml", shardChecks(index, 2)).errors,
            QStringList{"ward.yaml:5: entry 3 (Axis2): name Axis2 is taken by an unnamed device before it"})
            << index;

    // Addresses of another machine (10.x here) belong to the shards that run there.
    const QByteArray spread =
        "devices:\n  - instrument: BD Alaris Infusion Pump\n    count: 4\n"
        "    address: 10.0.{n}.1\n  - instrument: BD Alaris Infusion Pump\n"
        "    address: 127.0.0.5\n";
    const TInventory::TResult own = TInventory::read(spread, "ward.yaml", shardChecks(4, 5));
    EXPECT_TRUE(own.errors.isEmpty()) << own.errors.join('\n').toStdString();
    EXPECT_EQ(own.devices.size(), 1);
    EXPECT_EQ(
        TInventory::read(spread, "ward.yaml", shardChecks(2, 5)).errors,
        QStringList{"ward.yaml:4: entry 1 (copy 3): address 10.0.3.1 is not on this machine (add it to an "
                    "interface, or use 127.x.y.z)"});

    // Only the shard's own starting devices need descriptors.
    TInventoryChecks tight = shardChecks(0, 4);
    // Shard 0 of 4 holds devices 0, 4, 8 and 12. Of these, only 4, 8 and 12 start, which fits
    // these numbers.
    tight.descriptorLimit = 10;
    tight.descriptorsInUse = 5;
    tight.descriptorsKept = 2;
    EXPECT_TRUE(TInventory::read(kShardedWard, "ward.yaml", tight).errors.isEmpty());
    // Read whole, the file starts 13 devices, indices 1 to 13, and the same numbers give one
    // error.
    tight.shard = TShard{0, 1};
    EXPECT_EQ(TInventory::read(kShardedWard, "ward.yaml", tight).errors.size(), 1);
}

TEST(InventoryShard, TheOptionTakesAShardFromZeroToNMinusOne) {
    const struct {
        const char* text;
        int index;
        int count;
    } cases[] = {{"0/1", 0, 1},  {"2/3", 2, 3},  {" 6/7 ", 6, 7}, {"3/3", -1, 0}, {"-1/2", -1, 0},
                 {"1/0", -1, 0}, {"a/b", -1, 0}, {"1", -1, 0},    {"", -1, 0},    {"1/2/3", -1, 0}};
    for (const auto& c : cases) {
        QString error;
        const std::optional<TShard> shard = TShard::parse(c.text, error);
        if (c.index < 0) {
            EXPECT_FALSE(shard) << c.text;
            EXPECT_EQ(error, QStringLiteral("--shard needs I/N, a shard I from 0 to N-1 of N: ") + c.text);
        } else {
            ASSERT_TRUE(shard) << c.text;
            EXPECT_EQ(shard->index, c.index);
            EXPECT_EQ(shard->count, c.count);
        }
    }
}

TEST(InventoryLoader, EachDeviceIsSetUpByTheActionsAUserWouldRun) {
    TDeviceSpec client;
    // A client spec: the local address goes to eLocalAddress, and the peer goes to eIP and ePort.
    client.address = "127.0.2.1";
    client.peerHost = "::1";
    client.peerPort = "7500";
    client.values = {{"eBed", "Bed 4"}};
    client.choices = {{"cbMode", "Client"}};
    client.faults = {
        {"cbFaultResetOnce", "true"}, {"cbFaultClose", "false"}, {"cbFaultAck", "AE"}, {"eFaultDelay", "5"}};
    client.ticks = {"cbEnabled"};
    client.unticks = {"cbAuto"};
    // Actions follow a fixed order: local address, peer host, peer port, values, choices, faults,
    // ticks, unticks. Fault values true and false tick and untick their check boxes. AE is chosen
    // in cbFaultAck, and 5 is set in eFaultDelay.
    EXPECT_EQ(TInventoryLoader::setUp(client, "Gateway"),
              QStringList({"set Gateway.eLocalAddress 127.0.2.1", "set Gateway.eIP ::1",
                           "set Gateway.ePort 7500", "set Gateway.eBed Bed 4", "choose Gateway.cbMode Client",
                           "tick Gateway.cbFaultResetOnce", "untick Gateway.cbFaultClose",
                           "choose Gateway.cbFaultAck AE", "set Gateway.eFaultDelay 5",
                           "tick Gateway.cbEnabled", "untick Gateway.cbAuto"}));
    TDeviceSpec listener;
    listener.port = "5021";
    // A listener with only a port yields a single action; fields left empty yield none.
    EXPECT_EQ(TInventoryLoader::setUp(listener, "Pump"), QStringList{"set Pump.ePort 5021"});
}

namespace {

// The real window and simulators, in a folder of their own.
class InventoryLoading : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings go to a file in the test's folder, so the window reads and writes no settings
        // outside it. The executable path is placed inside the folder too.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.filePath("settings"));
        TAppContext::setExecutablePath(folder.filePath("bin/tessaly"));
        form = std::make_unique<TMainForm>(TFrameFactory::catalog());
        // The form is shown so its panels and tabs behave as they do for a user.
        form->show();
    }
    // The form is destroyed explicitly before the fixture's folder is removed.
    void TearDown() override { form.reset(); }

    // Always writes the same path, truncated, so each call replaces the previous ward. QFile
    // closes on return, so the text is on disk before a load reads it.
    QString write(const QByteArray& text) {
        const QString path = folder.filePath("ward.yaml");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        return path;
    }

    // Runs the actions to their end; returns false when one failed.
    bool run(const QStringList& actions) {
        // Output and error lines accumulate in out and err across runs, so tests that check a
        // single error clear err first.
        TAutomation automation(
            *form, actions, false, [this](const QString& line) { out << line; },
            [this](const QString& line) { err << line; });
        bool failed = false;
        // failed may fire during the run; it is remembered so the result can be given once the
        // automation finishes.
        QObject::connect(&automation, &TAutomation::failed, [&] { failed = true; });
        automation.start();
        EXPECT_TRUE(waitUntil([&] { return automation.finished(); }, 20s));
        return !failed;
    }

    // Finds the panel by object name and its QLineEdit by control name. Returns (none) when either
    // is missing, so a wrong name shows as a mismatch rather than a crash.
    QString text(const QString& panel, const char* control) {
        for (TInstrumentFrame* each : form->panels())
            if (each->objectName() == panel)
                if (auto* box = each->findChild<QLineEdit*>(QLatin1String(control))) return box->text();
        return "(none)";
    }

    // Declared before form, so form is destroyed before the folder it uses.
    TTempWorkingFolder folder;
    std::unique_ptr<TMainForm> form;
    // Standard-output and error lines the automation reports, collected in order.
    QStringList out, err;
};

}  // namespace

// The file is read on a thread of its own: a pipe its writer keeps waiting holds
// neither the window nor the run, and what it gives at last loads.
TEST_F(InventoryLoading, AFifoItsWriterKeepsWaitingDoesNotHoldTheWindow) {
    const QString fifo = folder.filePath("ward.fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The writer waits 1.5 s before opening the pipe, so the load has to wait on it for that long.
    std::thread writer([fifo] {
        std::this_thread::sleep_for(1500ms);
        QFile pipe(fifo);
        if (pipe.open(QIODevice::WriteOnly))
            pipe.write("devices:\n  - instrument: Mindray eGateway Alarm Channel\n    count: 2\n");
    });
    TAutomation automation(
        *form, {"load-devices " + fifo}, false, [this](const QString& line) { out << line; },
        [this](const QString& line) { err << line; });
    QElapsedTimer clock;
    clock.start();
    automation.start();
    // Spinning the event loop for 300 ms must return within a second, showing the window kept
    // handling events while the read waited. The automation must still be unfinished.
    runEventLoop(300ms);
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_FALSE(automation.finished());
    EXPECT_TRUE(waitUntil([&] { return automation.finished(); }, 10s));
    writer.join();
    // Once the writer delivers the ward, its two gateways load as panels.
    EXPECT_EQ(form->panels().size(), 2) << err.join('\n').toStdString();
}

// A client's peer goes to the boxes the panel connects by, whichever they are.
TEST_F(InventoryLoading, APeerSetsTheReplayClientsOwnBoxes) {
    const QString path = write(R"(devices:
  - instrument: Replay
    name: Rep
    choose:
      rgRole: Client
    peer: 127.0.0.1:7600
  - instrument: Mindray eGateway Alarm Channel
    name: Gate
    peer: 127.0.0.2:7601
)");
    ASSERT_TRUE(run({"load-devices " + path})) << err.join('\n').toStdString();
    // For Replay in the client role, the peer goes to ePeerAddress and ePeerPort while its listen
    // port 9101 stays in ePort. For the gateway, the peer goes to eIP and ePort.
    EXPECT_EQ(text("Rep", "ePeerAddress"), "127.0.0.1");
    EXPECT_EQ(text("Rep", "ePeerPort"), "7600");
    EXPECT_EQ(text("Rep", "ePort"), "9101");
    EXPECT_EQ(text("Gate", "eIP"), "127.0.0.2");
    EXPECT_EQ(text("Gate", "ePort"), "7601");
}

TEST_F(InventoryLoading, LoadDevicesSetsEachPanelThroughItsControls) {
    const QString path = write(R"(devices:
  - instrument: BD Alaris Infusion Pump
    name: Pump{n}
    count: 3
    port: 60{n:02}
    set:
      eSerialNumber1: "1350-{n:05}"
    tick: [cbEnabled, cbStartPump1]
    faults:
      delay: 25
      close: true
  - instrument: Mindray eGateway Alarm Channel
    name: Gateway
    peer: 127.0.0.1:7600
)");
    // Three pumps, the gateway and one later load by hand make five panels.
    ASSERT_TRUE(run({"load-devices " + path, "load Axis"})) << err.join('\n').toStdString();
    ASSERT_EQ(form->panels().size(), 5);
    for (int n = 1; n <= 3; ++n) {
        const QString pump = QStringLiteral("Pump%1").arg(n);
        // {n:05} pads n = 1 to 00001, so the serial reads 1350-00001.
        EXPECT_EQ(text(pump, "eSerialNumber1"), QStringLiteral("1350-0000%1").arg(n));
        // port: 60{n:02} gives 6001, 6002 and 6003.
        EXPECT_EQ(text(pump, "ePort"), QStringLiteral("600%1").arg(n));
        EXPECT_EQ(text(pump, "eFaultDelay"), "25");
        // tick: with a list ticks every named box, and the fault close: true ticks cbFaultClose.
        EXPECT_TRUE(form->panels().at(n - 1)->findChild<QCheckBox*>("cbStartPump1")->isChecked());
        EXPECT_TRUE(form->panels().at(n - 1)->findChild<QCheckBox*>("cbFaultClose")->isChecked());
    }
    // Each pump has its own port: none keeps the load's warning of a shared default.
    EXPECT_FALSE(form->panels().at(2)->findChild<QLabel*>("lConnection")->text().contains("Warning"));
    EXPECT_EQ(text("Gateway", "eIP"), "127.0.0.1");
    EXPECT_EQ(text("Gateway", "ePort"), "7600");
    // A load by hand afterwards keeps its plain name, and the actions reach the named panels.
    EXPECT_EQ(form->panels().last()->objectName(), "Axis");
    ASSERT_TRUE(run({"set Pump2.eSerialNumber1 X"}));
    EXPECT_EQ(text("Pump2", "eSerialNumber1"), "X");
    // The load's first output line counts only the file's four devices, not the later manual load.
    EXPECT_EQ(out.first(), "load-devices: 4 devices from " + path);
}

TEST_F(InventoryLoading, AValueAControlRefusesTakesBackEveryPanelOfTheFile) {
    // One panel is loaded by hand first; every failing file must leave exactly this panel behind.
    ASSERT_TRUE(run({"load Axis"}));
    const struct {
        const char* file;
        const char* error;
    } cases[] = {
        {"devices:\n  - instrument: Axis\n    name: A1\n    port: 9101\n  - instrument: Axis\n    name: A2\n"
         "    port: 9102\n    set:\n      lConnection: x\n",
         ":9: entry 2 (A2): wrong kind: lConnection is label"},
        {"devices:\n  - instrument: Axis\n    name: B1\n    port: 9103\n    tick: cbNothing\n",
         ":5: entry 1 (B1): unknown control B1.cbNothing"},
        // The key's own line and the control it names, once, however many copies the entry makes.
        {"devices:\n  - instrument: Dedalus Ormaweb\n    name: D{n}\n    count: 3\n    port: 91{n:02}\n"
         "    faults:\n      ack: Exploded\n",
         ":7: entry 1 (D1): choose cbFaultAck: no such item: Exploded"},
        {"devices:\n  - instrument: Axis\n    port: 9104\n    name: Axis\n",
         ":4: entry 1 (Axis): name Axis is taken"},
        {"devices:\n  - instrument: GE Carescape B650\n    port: 9105\n  - instrument: Nowhere\n",
         ":4: entry 2: unknown instrument Nowhere"},
    };
    // A file may fail after some of its panels were created. All of them must be taken back,
    // leaving only the first panel.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        err.clear();
        const QString path = write(c.file);
        EXPECT_FALSE(run({"load-devices " + path}));
        ASSERT_EQ(err.size(), 1);
        EXPECT_TRUE(err.first().startsWith("error: " + path + c.error)) << err.first().toStdString();
        ASSERT_EQ(form->panels().size(), 1);
        EXPECT_EQ(form->panels().first()->objectName(), "Axis");
    }
    // The tabs of the panels taken back went with them: a load afterwards still shows.
    ASSERT_TRUE(run({"load Axis"}));
    EXPECT_EQ(form->panels().size(), 2);
}

// start: runs each device's start action, after every device of the file is set up.
TEST_F(InventoryLoading, StartComesLastAndOnlyForTheDevicesMarked) {
    const QString path = write(R"(defaults:
  start: true
devices:
  - instrument: Axis
    name: First
    port: 9201
  - instrument: Axis
    name: Second
    port: 9202
    start: false
  - instrument: Axis
    name: Third
    port: 9203
)");
    QStringList performed;
    // The callback records each action and performs only loads, so the order of actions can be
    // checked without running set or start.
    TInventoryLoader loader(*form, [&](const QString& action) {
        performed << action;
        if (action.startsWith("load ")) form->LoadInstrumentFrame(action.mid(5));
    });
    // load returns the number of devices it loaded.
    EXPECT_EQ(loader.load(path), 3);
    // Each device is loaded and then set up in turn. Start actions come last, in file order,
    // skipping Second, whose start: false overrides the default.
    EXPECT_EQ(performed,
              QStringList({"load Axis", "set First.ePort 9201", "load Axis", "set Second.ePort 9202",
                           "load Axis", "set Third.ePort 9203", "start First", "start Third"}));
}

// Each device that starts takes a descriptor at once; a ward the open-files limit cannot
// hold is refused whole, naming what it needs and the limit, and nothing loads.
TEST_F(InventoryLoading, AWardOverTheOpenFilesLimitIsRefusedBeforeAnythingLoads) {
    const QString path = write(R"(devices:
  - instrument: Axis
    name: Cam{n}
    count: 10
    port: 92{n:02}
    start: true
)");
    // The current limits are saved so the soft limit can be restored after the refusal.
    rlimit saved = {};
    ::getrlimit(RLIMIT_NOFILE, &saved);
    rlimit squeezed = saved;
    // The soft limit is set to descriptors in use plus the reserve plus 5, below what the file's
    // 10 starting devices need.
    squeezed.rlim_cur = rlim_t(TDescriptorLimit::inUse() + TDescriptorLimit::kReserved + 5);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &squeezed), 0);
    QStringList performed;
    TInventoryLoader loader(*form, [&](const QString& action) {
        performed << action;
        if (action.startsWith("load ")) form->LoadInstrumentFrame(action.mid(5));
    });
    QString error;
    // load throws TError when it refuses a ward. The limit is restored right after, whether it
    // threw or not.
    try {
        loader.load(path);
    } catch (const TError& refused) {
        error = refused.text();
    }
    ::setrlimit(RLIMIT_NOFILE, &saved);
    // The message names the 10 that start and ends with the current soft limit.
    EXPECT_TRUE(error.contains(QStringLiteral("open files (10 that start")) &&
                error.endsWith(QStringLiteral("more than the limit of %1").arg(squeezed.rlim_cur)))
        << error.toStdString();
    // The refusal comes before any action, so no panel exists to take back.
    EXPECT_TRUE(performed.isEmpty()) << performed.join(", ").toStdString();

    // With room for them the same file loads.
    EXPECT_EQ(loader.load(path), 10);
    EXPECT_TRUE(performed.contains("start Cam10"));
}

TEST_F(InventoryLoading, DevicesOptionLoadsTheFileInTheRealProgram) {
    const QString path = write(R"(devices:
  - instrument: BD Alaris Infusion Pump
    name: Pump{n}
    count: 2
    port: 61{n:02}
    set:
      eSerialNumber1: "SN-{n}"
)");
    const TTessalyProcess::TResult good =
        TTessalyProcess::run({"--headless", "--devices", path, "--list", "--do", "quit"});
    EXPECT_EQ(good.exitCode, 0) << good.err.toStdString();
    // SN-{n} has no width, so pump 1 gets SN-1.
    EXPECT_TRUE(good.out.contains("Pump1.eSerialNumber1 edit SN-1\n")) << good.out.right(2000).toStdString();
    EXPECT_TRUE(good.out.contains("Pump2.ePort edit 6102\n"));
    // Listed as a user finds them, though no one opened the Faults.
    EXPECT_TRUE(good.out.contains("Pump2.eFaultDelay edit \n"));

    // The second of two shards: the second pump alone, as the whole file sets it up.
    const TTessalyProcess::TResult shard =
        TTessalyProcess::run({"--headless", "--devices", path, "--shard", "1/2", "--list", "--do", "quit"});
    EXPECT_EQ(shard.exitCode, 0) << shard.err.toStdString();
    // The second of two shards reports a single device.
    EXPECT_TRUE(shard.out.contains("load-devices: 1 devices from " + path + "\n")) << shard.out.toStdString();
    EXPECT_TRUE(shard.out.contains("Pump2.eSerialNumber1 edit SN-2\n"));
    EXPECT_FALSE(shard.out.contains("Pump1."));

    const QString bad = write("devices:\n  - instrument: Axis\n  - instrument: Axis\n");
    const TTessalyProcess::TResult refused = TTessalyProcess::run({"--headless", "--devices", bad, "--list"});
    // A refused file exits with code 2 before any panel is listed.
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.contains(bad + ":3: entry 2: port 9001 on every address is taken twice"))
        << refused.err.toStdString();
    EXPECT_FALSE(refused.out.contains("Axis.ePort"));
}

namespace {

// Three pumps of one instrument, Bed1Pump to Bed3Pump, each at its own address on one port.
QByteArray ward(quint16 aPort) {
    // start: true makes each pump listen once the file is loaded, so clients can connect without
    // further actions.
    return QStringLiteral(R"(devices:
  - instrument: BD Alaris Infusion Pump
    name: Bed{n}Pump
    count: 3
    address: 127.0.3.{n}
    port: %1
    tick: cbStartPump1
    start: true
)")
        .arg(aPort)
        .toUtf8();
}

// A middleware for each pump, pump n's at 127.0.3.1n, that asks it its status once it listens.
std::vector<std::unique_ptr<TFakeClient>> askEachPump(quint16 aPort, const std::function<bool()>& aRunning) {
    std::vector<std::unique_ptr<TFakeClient>> middleware;
    for (int n = 1; n <= 3; ++n) {
        auto client = std::make_unique<TFakeClient>();
        const QString pump = QStringLiteral("127.0.3.%1").arg(n);
        const QString from = QStringLiteral("127.0.3.1%1").arg(n);
        // Retries connecting for up to 20 s while aRunning stays true. If the program stopped, the
        // wait timed out, the client is not connected, or the reply lacks </Pump>, an empty list
        // is returned, and callers check its size.
        if (!waitUntil([&] { return !aRunning() || client->connectTo(aPort, pump, from); }, 20s) ||
            !client->isConnected() || !client->askLine("status?").contains("</Pump>"))
            return {};
        middleware.push_back(std::move(client));
    }
    return middleware;
}

// The line of Bed2Pump asked from 127.0.3.12: its device and peer fields, whatever the time.
QRegularExpression middlePumpLine(quint16 aPeerPort) {
    return QRegularExpression(QStringLiteral("^(RX|TX): \\d\\d:\\d\\d:\\d\\d Bed2Pump 127\\.0\\.3\\.12:%1 "
                                             "\\d\\d\\.\\d\\d\\.\\d\\d ")
                                  .arg(aPeerPort));
}

}  // namespace

TEST_F(InventoryLoading, TheWardsPaneAndSavedTextSingleOutTheMiddlePumpByNameAndByAddress) {
    // A free port is taken per run so the three pumps do not collide with another listener.
    const quint16 port = freeTcpPort();
    ASSERT_TRUE(run({"load-devices " + write(ward(port))})) << err.join('\n').toStdString();
    const auto middleware = askEachPump(port, [] { return true; });
    ASSERT_EQ(middleware.size(), 3u);
    TTrafficView& pane = form->trafficView();
    // Each pump's status exchange gives two lines, six in all. The traffic is flushed on every
    // poll so the pane catches up.
    ASSERT_TRUE(waitUntil([&] {
        form->flushTraffic();
        return pane.lines().size() == 6;
    }));
    const QRegularExpression middle = middlePumpLine(middleware[1]->localPort());
    auto* instrument = form->findChild<QComboBox*>("cbTrafficInstrument");
    // The instrument appears at index 1, and each pump's own name further down.
    EXPECT_EQ(instrument->findText("BD Alaris Infusion Pump"), 1);
    for (const char* name : {"Bed1Pump", "Bed2Pump", "Bed3Pump"})
        EXPECT_GT(instrument->findText(name), 1) << name;
    auto* text = form->findChild<QLineEdit*>("eTrafficFilter");
    auto* list = form->findChild<TDeviceList*>();
    // The list is refreshed so its rows show the pumps just loaded.
    list->refresh();
    auto* devices = form->findChild<QTableView*>("tvDevices");
    const struct {
        const char* how;
        std::function<void()> filter;
        std::function<void()> undo;
    } cases[] = {
        {"chosen in the instrument filter",
         [&] { instrument->setCurrentIndex(instrument->findText("Bed2Pump")); },
         [&] { instrument->setCurrentIndex(instrument->findText("All instruments")); }},
        {"its name in the text filter", [&] { text->setText("bed2pump"); }, [&] { text->clear(); }},
        {"its own address in the text filter", [&] { text->setText("127.0.3.2"); }, [&] { text->clear(); }},
        {"its peer's address in the text filter", [&] { text->setText("127.0.3.12:"); },
         [&] { text->clear(); }},
        {"selected in the device list", [&] { devices->selectRow(1); }, [&] { devices->clearSelection(); }},
    };
    // Each way of singling out the middle pump must show exactly its two lines. The filter matches
    // the name case-insensitively, its address, or its peer's address. The shown lines are saved
    // verbatim with a trailing newline, and all six return once the filter is undone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        c.filter();
        const QStringList shown = pane.shownLines();
        ASSERT_EQ(shown.size(), 2) << shown.join('\n').toStdString();
        for (const QString& line : shown) EXPECT_TRUE(middle.match(line).hasMatch()) << line.toStdString();
        // Every case overwrites the same file, so each comparison reads only what that case saved.
        const QString path = folder.filePath("bed2.txt");
        pane.saveTo(path);
        QFile saved(path);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(saved.readAll()), shown.join('\n') + '\n');
        c.undo();
        EXPECT_EQ(pane.shownLines().size(), 6) << "undone";
    }
}

TEST_F(InventoryLoading, TheWardsTrafficLinesNameEachPumpAndItsPeer) {
    const quint16 port = freeTcpPort();
    TTessalyProcess program;
    // --traffic prints traffic lines to stdout, next to the load's own line.
    ASSERT_TRUE(program.start({"--headless", "--traffic", "--devices", write(ward(port))}));
    const auto middleware = askEachPump(port, [&] { return program.isRunning(); });
    ASSERT_EQ(middleware.size(), 3u) << program.err().toStdString();
    // Besides the traffic, stdout has the load's own line.
    const auto traffic = [&] {
        // Keeps only RX, TX and Note lines, dropping the load's line.
        return program.out().split('\n').filter(QRegularExpression("^(RX|TX|Note): "));
    };
    ASSERT_TRUE(waitUntil([&] { return traffic().size() == 6; })) << program.out().toStdString();
    const QRegularExpression middle = middlePumpLine(middleware[1]->localPort());
    QStringList byName, byPeer;
    for (const QString& line : traffic()) {
        // Fields are separated by spaces: index 2 is the device name and index 3 the peer address
        // and port, matching the layout the regular expression expects.
        const QStringList fields = line.split(' ');
        if (fields.value(2) == "Bed2Pump") byName << line;
        if (fields.value(3).startsWith("127.0.3.12:")) byPeer << line;
    }
    ASSERT_EQ(byName.size(), 2) << program.out().toStdString();
    // The lines selected by name and by peer must be the same lines in the same order.
    EXPECT_EQ(byPeer, byName);
    for (const QString& line : byName) EXPECT_TRUE(middle.match(line).hasMatch()) << line.toStdString();
    // The program is terminated, and finish reports whether it ended.
    program.terminate();
    EXPECT_TRUE(program.finish());
}
