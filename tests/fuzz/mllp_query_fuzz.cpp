/*
 * A received message, decoded as Windows-1252, must count as a query exactly when it contains the
 * query type text.
 */
#include "fuzz_input.h"
#include "hl7/mllp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TFuzzInput input(data, size);
    const QString received = input.win1252();
    fuzzCheck(TMllp::isQuery(received) == received.contains(QLatin1String(TMllp::kQueryType)));
    return 0;
}
