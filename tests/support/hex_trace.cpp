/*
 * Writes each byte as a dash and two upper-case hex digits, so byte 0xA0 gives "-A0".
 */
#include "hex_trace.h"

QString hexTrace(const QByteArray& bytes) {
    QString trace;
    for (const char byte : bytes) trace += '-' + QString::fromLatin1(QByteArray(1, byte).toHex().toUpper());
    return trace;
}
