#include "fuzz_input.h"
#include "hl7/egateway_messages.h"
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
        const QString message = TeGatewayMessages::nextTraceMessage(lines, counter);
        fuzzCheck(counter > before);
        if (message.isEmpty()) break;
        TeGatewayMessages::rewriteTracePhase(message, true);
        TeGatewayMessages::rewriteTracePhase(message, false);
    }

    // The same text as an alarm file.
    const QString fileAlarm = TeGatewayMessages::assembleWaveform(lines);
    TeGatewayMessages::rewriteFilePhase(fileAlarm, true);
    TeGatewayMessages::rewriteFilePhase(fileAlarm, false);
    return 0;
}
