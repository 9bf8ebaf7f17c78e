#include "core/text_lines.h"
#include "fuzz_input.h"
#include "hl7/egateway_protocol.h"
#include "hl7/egateway_trace_folder.h"
#include "hl7/mllp.h"

namespace {

// Boxes holding later tokens, as a tester may type them.
const TeGatewayFields kFields{QStringLiteral("$BED$"), QStringLiteral("147842"),
                              QStringLiteral("$ROOM$$ROOM$"), QStringLiteral("$DEPARTMENT$"),
                              QStringLiteral("CARDIO")};

}  // namespace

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
        for (const bool started : {true, false})
            TeGatewayProtocol::fillAlarm(TeGatewayProtocol::rewriteTracePhase(message, started), kFields,
                                         TeGatewayStatus::Alarm, started);
        TeGatewayProtocol::fillResult(message, kFields);
    }

    // The same text as an alarm file, its frame characters dropped as the file is loaded.
    QStringList fileLines = lines;
    for (QString& line : fileLines) {
        line.remove(QChar(TMllp::kStartBlock));
        line.remove(QChar(TMllp::kFileSeparator));
    }
    const QString fileAlarm = TeGatewayProtocol::assembleWaveform(fileLines);
    for (const bool started : {true, false})
        TeGatewayProtocol::fillAlarm(TeGatewayProtocol::rewriteFilePhase(fileAlarm, started), kFields,
                                     TeGatewayStatus::AlarmFromFile, started);
    return 0;
}
