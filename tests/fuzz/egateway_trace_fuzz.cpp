#include "fuzz_input.h"
#include "hl7/egateway_protocol.h"
#include "hl7/egateway_trace_folder.h"
#include "hl7/text_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TFuzzInput input(data, size);
    const QStringList lines = TTextLines::split(input.win1252());
    TeGatewayTraceFolder::isTrace(lines);

    // Replays the whole trace, as the replay timer does message after message.
    qint32 counter = -1;
    for (;;) {
        const qint32 before = counter;
        const QString message = TeGatewayProtocol::nextTraceMessage(lines, counter);
        fuzzCheck(counter > before);
        if (message.isEmpty()) break;
        TeGatewayProtocol::rewriteTracePhase(message, true);
        TeGatewayProtocol::rewriteTracePhase(message, false);
    }

    // The same text as an alarm file.
    const QString fileAlarm = TeGatewayProtocol::assembleWaveform(lines);
    TeGatewayProtocol::rewriteFilePhase(fileAlarm, true);
    TeGatewayProtocol::rewriteFilePhase(fileAlarm, false);
    return 0;
}
