/*
 * Writes each input to a temporary INI file and loads it as eGateway parameters; nothing is
 * checked, so only a crash or sanitizer report is a finding.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "fuzz_input.h"
#include "hl7/egateway_parameters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TFuzzInput input(data, size);
    // Static, so the path carrying this process id is built once and reused by every run, each
    // write truncating the last one.
    static const QString path =
        QDir::temp().filePath(QStringLiteral("tessaly_fuzz_%1.ini").arg(QCoreApplication::applicationPid()));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    file.write(input.bytes());
    file.close();
    TeGatewayParameters::load(path);
    return 0;
}
