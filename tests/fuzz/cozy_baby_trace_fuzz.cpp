#include "devices/cozy_baby_replay.h"
#include "fuzz_input.h"
#include "hl7/text_lines.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TFuzzInput input(data, size);
    for (const QString& line : TTextLines::split(input.win1252())) {
        TCozyBabyReplay::lineLabel(line);
        if (!TCozyBabyReplay::isPacketLine(line)) continue;
        const QString text = TCozyBabyReplay::packetText(line);
        try {
            const QByteArray bytes = TCozyBabyReplay::bytes(text);
            fuzzCheck(bytes.size() == TCozyBabyReplay::pieces(text).size());
        } catch (const TError&) {
            // A piece that is no hexadecimal number: the replay reports it.
        }
    }
    return 0;
}
