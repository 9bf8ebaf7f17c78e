/*
 * Tests the string helpers on input decoded as Windows-1252: each byte gives one character,
 * printable keeps nothing below U+0020, and repeated readString calls cut the text into fields
 * free of the delimiter that, counted with their delimiters and what is left, cover the whole
 * text.
 */
#include "core/string_utils.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TFuzzInput input(data, size);
    const QString text = input.win1252();
    fuzzCheck(text.size() == input.bytes().size());

    for (const QChar c : TStringUtils::printable(text)) fuzzCheck(c.unicode() >= 0x20);
    TStringUtils::trim(input.sevenBit());

    // Cut the text into fields at its first character, as the readers do.
    QString rest = text;
    // An empty text takes '|' so the delimiter is defined; the loop then never runs.
    const QChar delimiter = text.isEmpty() ? QChar(u'|') : text[0];
    qsizetype taken = 0;
    for (int pieces = 0; !rest.isEmpty() && pieces <= text.size(); ++pieces) {
        const qsizetype before = rest.size();
        const QString piece = TStringUtils::readString(rest, delimiter);
        // A call that takes nothing would loop forever, so it ends the cut.
        if (rest.size() == before) break;
        // The +1 counts the delimiter consumed along with each piece.
        taken += piece.size() + 1;
        fuzzCheck(!piece.contains(delimiter));
    }
    fuzzCheck(taken + rest.size() == text.size());
    return 0;
}
