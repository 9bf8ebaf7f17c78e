#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "fuzz_input.h"
#include "paging/pager_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TFuzzInput input(data, size);
    static const QString path = QDir::temp().filePath(
        QStringLiteral("tessaly_fuzz_%1_Kestrelbox.ini").arg(QCoreApplication::applicationPid()));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    file.write(input.bytes());
    file.close();

    const std::optional<QStringList> values = TPagerSettings::read(path);
    fuzzCheck(values && values->size() == TPagerSettings::kValueCount);
    // What the panel loaded, saved again, reads back the same.
    TPagerSettings::write(path, *values);
    fuzzCheck(TPagerSettings::read(path) == values);
    return 0;
}
