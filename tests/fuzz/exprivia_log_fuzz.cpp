#include <QTime>

#include "fuzz_input.h"
#include "hl7/exprivia_trace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TFuzzInput input(data, size);
    // The log's text as the log reader gives it. Not through a file: the reader sizes its
    // buffer by the largest log, which under AddressSanitizer costs most of a second a run.
    const QString log = input.win1252();

    // The whole replay, as the file output runs it: every frame, until the log is used up.
    TExpriviaTrace trace(log);
    qsizetype calls = 0;
    do {
        // Each call drops at least one marker, so a log cannot hold more calls than characters.
        fuzzCheck(++calls <= log.size() + 1);
        const QString frame = trace.nextFrame();
        if (frame.isEmpty()) continue;
        fuzzCheck(frame.back() == QChar(0x1c));
        qsizetype length = 0;
        for (const TExpriviaTrace::TPiece& piece : TExpriviaTrace::pieces(frame)) {
            fuzzCheck(!piece.text.contains(QChar(0x0d)) && piece.head.size() <= 10);
            TExpriviaTrace::status(QTime(12, 0), piece.head);
            length += piece.text.size() + 1;
        }
        // The pieces and their CRs make up the frame.
        fuzzCheck(length == frame.size() || length == frame.size() + 1);
    } while (!trace.isEmpty());
    return 0;
}
