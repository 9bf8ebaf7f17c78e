/*
 * Sends any request, decoded as a TCP connection reads it, to the response builder and the alarm
 * parser; a reply must begin with the protocol header.
 */
#include "fuzz_input.h"
#include "paging/tetronik_oscar_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TFuzzInput input(data, size);
    const QString request = input.sevenBit();
    const TEspaxAnswer answer = TTetronikOscarProtocol::GetResponse(request);
    fuzzCheck(answer.reply.isEmpty() || answer.reply.startsWith(TTetronikOscarProtocol::header()));
    TTetronikOscarProtocol::ParseAlarm(request);
    return 0;
}
