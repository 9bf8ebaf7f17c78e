#include "fuzz_input.h"
#include "hl7/egateway7_logs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TFuzzInput input(data, size);
    const QStringList lines = TeGateway7Logs::lines(input.win1252());
    const QStringList messages = TeGateway7Logs::messages(input.bytes());
    fuzzCheck(messages.size() <= lines.size());
    for (const QString& line : lines) fuzzCheck(!line.contains(QLatin1Char('\n')));
    // The replay sends a message as found: a second look finds nothing more to trim.
    for (const QString& message : messages) {
        if (message.isEmpty()) continue;
        fuzzCheck(message.front() > QLatin1Char(' ') && message.back() > QLatin1Char(' '));
    }
    return 0;
}
