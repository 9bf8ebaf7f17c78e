/*
 * Feeds bytes, decoded as a TCP connection reads them, to the message parser; only a crash counts.
 */
#include "fuzz_input.h"
#include "hl7/dedalus_ormaweb_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TFuzzInput input(data, size);
    TDedalusOrmawebProtocol::ParseMessage(input.sevenBit());
    return 0;
}
