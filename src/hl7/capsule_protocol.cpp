/*
 * Fills the fixed Capsule alarm template with the panel values and turns the result into the bytes
 * written to the socket.
 */
#include "hl7/capsule_protocol.h"

#include <QList>

#include "core/string_utils.h"

const char* const TCapsuleProtocol::HL7_CAPSULE_ALARM =
    "\x0b"
    "MSH|^~\\&|DATACAPTOR||||20160210125956||ORU^R01|ID014551055960548001|P|2.3|||NE|NE||8859/1\r\n"
    "PID|||UNKNOWN||UNKNOWN\r\n"
    "PV1||I|^$DEPARTMENT$^$BED$\r\n"
    "OBR||||16-495^^UMD|||20160210125956\r\n"
    "OBX||$ALARMTYPE$|$ALARMCODE$^^UMD||$VALUE$|3-0^^MIB|||||F\r"
    "\x1c\r";

// Each value is trimmed before it goes in: a Bed ID of " 12 " with department DEP1 makes the PV1
// field ^DEP1^12.
QString TCapsuleProtocol::LoadAlarm(const TCapsuleAlarmValues& aValues) {
    // Sequential on purpose: a value holding a later placeholder gets that one filled too.
    return QString::fromLatin1(HL7_CAPSULE_ALARM)
        .replace(QStringLiteral("$DEPARTMENT$"), TStringUtils::trim(aValues.department))
        .replace(QStringLiteral("$BED$"), TStringUtils::trim(aValues.bedId))
        .replace(QStringLiteral("$ALARMTYPE$"), TStringUtils::trim(aValues.alarmType))
        .replace(QStringLiteral("$ALARMCODE$"), TStringUtils::trim(aValues.codeAlarm))
        .replace(QStringLiteral("$VALUE$"), TStringUtils::trim(aValues.value));
}

QByteArray TCapsuleProtocol::wire(const QString& aMessage) {
    QByteArray bytes;
    bytes.reserve(aMessage.size() + 2);
    // Walks code points rather than UTF-16 units, so a character outside the BMP becomes one '?',
    // not two.
    for (const char32_t codePoint : aMessage.toUcs4())
        bytes.append(codePoint < 0x80 ? static_cast<char>(codePoint) : '?');
    // The template already ends with FS, CR, so the bytes end with FS, CR, CR, LF.
    return bytes + "\r\n";
}
