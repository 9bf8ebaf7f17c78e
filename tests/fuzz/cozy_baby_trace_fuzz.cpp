#include "devices/cozy_baby_replay.h"
#include "fuzz_input.h"
#include "platform/errors.h"

namespace {

// What the panel sends for a text: its bytes, or the error of the first bad piece.
void send(const QString& text) {
    try {
        const QByteArray bytes = TCozyBabyReplay::bytes(text);
        fuzzCheck(bytes.size() == TCozyBabyReplay::pieces(text).size());
    } catch (const TError&) {
        // A piece that is no hexadecimal number: the replay reports it.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TFuzzInput input(data, size);
    const QStringList lines = TCozyBabyReplay::lines(input.bytes());
    // As an action line.
    for (const QString& line : lines) {
        TCozyBabyReplay::lineLabel(line);
        send(TCozyBabyReplay::packetText(line).trimmed());
    }
    // As a trace, one send per click: up to the next packet line, else the last line as it is.
    qsizetype next = 0;
    while (next < lines.size()) {
        QString text;
        for (;;) {
            const QString& line = lines.at(next++);
            if (TCozyBabyReplay::isPacketLine(line)) {
                text = TCozyBabyReplay::packetText(line);
                break;
            }
            if (next >= lines.size()) {
                text = line;
                break;
            }
        }
        send(text);
    }
    return 0;
}
