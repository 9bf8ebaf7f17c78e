/*
 * The first input byte ticks the alarm boxes and the rest is a request decoded as a TCP connection
 * reads it; any reply must be empty, one of the two fixed frame sizes, or start with 0x7E.
 */
#include "devices/ge_carescape_protocol.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte ticks the alarm boxes; the rest is the request.
    TGECarescapeAlarms alarms;
    for (int slot = 0; slot < TGECarescapeProtocol::kSlotCount; ++slot)
        alarms.alarmSlots[slot] = data[0] & (1 << slot);
    alarms.asystolie = data[0] & 0x20;
    alarms.nibd = data[0] & 0x40;
    const TFuzzInput input(data + 1, size - 1);
    const QByteArray reply = TGECarescapeProtocol::GetResponse(input.sevenBit(), alarms);
    fuzzCheck(reply.isEmpty() || reply.size() == TGECarescapeProtocol::kAlarmFrameSize ||
              reply.size() == TGECarescapeProtocol::kParameterFrameSize || reply.startsWith('\x7e'));
    return 0;
}
