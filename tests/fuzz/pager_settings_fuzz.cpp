/*
 * Reads any settings file, which must always give the full set of values, then writes them back
 * and checks that they read back the same.
 */
#include "fuzz_input.h"
#include "paging/pager_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TFuzzInput input(data, size);
    const QString path = input.file(QStringLiteral("Kestrelbox.ini"));
    if (path.isEmpty()) return 0;

    const std::optional<QStringList> values = TPagerSettings::read(path);
    // Read must neither fail nor give a short list, whatever the file holds; the write below
    // dereferences values.
    fuzzCheck(values && values->size() == TPagerSettings::kValueCount);
    // What the panel loaded, saved again, reads back the same.
    TPagerSettings::write(path, *values);
    fuzzCheck(TPagerSettings::read(path) == values);
    return 0;
}
