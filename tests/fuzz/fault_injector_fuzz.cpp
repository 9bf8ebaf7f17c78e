#include "core/fault_injector.h"
#include "fuzz_input.h"

// The first byte picks the faults, the rest is the message a simulator sends
// (replayed logs carry whatever the middleware once wrote).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const quint8 pick = data[0];
    const TFuzzInput input(data + 1, size - 1);
    TFaultProfile profile;
    profile.ackCode = (pick & 1) ? QStringLiteral("AE") : QString();
    profile.wrongControlId = pick & 2;
    profile.noEndBlock = pick & 4;
    profile.noTrailingCr = pick & 8;
    profile.twice = pick & 16;
    profile.noAck = pick & 32;
    profile.truncateBytes = (pick & 64) ? 7 : 0;
    profile.splitBytes = (pick & 128) ? 3 : 0;
    TFaultInjector injector(true);
    const TFaultPlan plan = injector.plan(input.bytes(), profile);
    QByteArray written;
    for (const TFaultStep& step : plan.steps) written += step.bytes;
    // A bent message grows by at most a control id prefix and a code, and a second copy.
    fuzzCheck(written.size() <= 2 * (input.bytes().size() + 7));
    fuzzCheck(plan.wire.isEmpty() || plan.wire == written);
    return 0;
}
