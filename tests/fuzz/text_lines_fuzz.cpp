/*
 * Splitting Windows-1252 text into lines must remove every CR and LF and nothing else, so the
 * lines' characters plus the breaks equal the text's length.
 */
#include "core/text_lines.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TFuzzInput input(data, size);
    const QString text = input.win1252();
    const QStringList lines = TTextLines::split(text);
    qsizetype characters = 0;
    for (const QString& line : lines) {
        fuzzCheck(!line.contains(u'\r') && !line.contains(u'\n'));
        characters += line.size();
    }
    qsizetype breaks = 0;
    for (const QChar c : text) breaks += c != u'\r' && c != u'\n' ? 0 : 1;
    fuzzCheck(characters + breaks == text.size());
    return 0;
}
