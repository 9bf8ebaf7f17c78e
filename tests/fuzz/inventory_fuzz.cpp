#include <QSet>

#include "fuzz_input.h"
#include "lab/inventory.h"

// An inventory file as a user writes it by hand: read into devices or errors,
// never both, never a crash; the devices it gives keep the file's promises.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TFuzzInput input(data, size);
    TInventoryChecks checks;
    checks.instruments = {"BD Alaris Infusion Pump", "Axis", "Mindray eGateway Alarm Channel"};
    checks.listenerPorts = {{"BD Alaris Infusion Pump", 5020}, {"Axis", 9001}};
    checks.isLocal = [](const QString& address) { return address.startsWith(QLatin1String("127.")); };
    const TInventory::TResult result = TInventory::read(input.bytes(), QStringLiteral("fuzz.yaml"), checks);
    fuzzCheck(result.errors.isEmpty() || result.devices.isEmpty());
    fuzzCheck(result.devices.size() <= TInventory::kMaxDevices);
    QSet<QString> names;
    for (const TDeviceSpec& device : result.devices) {
        fuzzCheck(checks.instruments.contains(device.instrument));
        fuzzCheck(device.address.isEmpty() || device.address.startsWith(QLatin1String("127.")));
        if (device.name.isEmpty()) continue;
        fuzzCheck(!names.contains(device.name) && !device.name.contains('.'));
        names.insert(device.name);
    }
    for (const QString& error : result.errors)
        fuzzCheck(error.startsWith(QLatin1String("fuzz.yaml:")) || error.startsWith(QLatin1String("...")));
    return 0;
}
