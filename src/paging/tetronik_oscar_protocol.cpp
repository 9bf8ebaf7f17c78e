/*
 * Builds the canned ESPA-X replies of the paging server and picks one by searching the request
 * text for request names; no XML is parsed. Each reply is the fixed binary header followed by a
 * document built around one shared root start tag, and a page-start request also has its group ID
 * and text cut out by plain string searches.
 */
#include "paging/tetronik_oscar_protocol.h"

#include "core/string_utils.h"

namespace {

// Heartbeat and page-start documents are topped up to this many bytes; longer documents are left
// as they are.
constexpr qsizetype kPaddedDocument = 500;

// The root start tag, from its attributes; the login answer carries its own
// form of the schema location.
QByteArray rootStart(const char* timestamp, const QByteArray& schemaLocation) {
    return QByteArray("<ESPA-X version=\"1.00\" timestamp=\"") + timestamp + "\" xmlns=\"" +
           TTetronikOscarProtocol::kEspaxNamespace + "\" xmlns:xsi=\"" +
           TTetronikOscarProtocol::kSchemaInstanceNamespace + "\" xsi:schemaLocation=\"" + schemaLocation +
           "\">";
}

QByteArray schemaLocation() {
    return QByteArray(TTetronikOscarProtocol::kEspaxNamespace) + ' ' +
           TTetronikOscarProtocol::kSchemaLocation;
}

QByteArray element(const char* name, const char* value) {
    return QByteArray(" <") + name + '>' + value + "</" + name + '>';
}

QByteArray padded(QByteArray document) {
    // Appends exactly the shortfall, so a 480-byte document gains 20 blanks and one of 500 bytes
    // or more is unchanged.
    if (document.size() < kPaddedDocument) document.append(kPaddedDocument - document.size(), ' ');
    return document;
}

// Cuts the text up to and including the first marker, or its first 11
// characters when the marker is missing.
void skipPast(QString& text, QLatin1String marker) {
    const qsizetype position = text.indexOf(marker);
    // When the marker is missing, indexOf gives -1 and the first 11 characters are removed
    // instead, so reading goes on from there rather than from the start.
    text.remove(0, position < 0 ? 11 : position + marker.size());
}

}  // namespace

QByteArray TTetronikOscarProtocol::header() {
    return QByteArray("EX\x00\x00\x02\x00\x00\x00\x00\x8F", 10);
}

QByteArray TTetronikOscarProtocol::loginDocument() {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>" +
           rootStart("2008-05-05T10:24:00", ' ' + schemaLocation() + '=') +
           " <RSP.LOGIN invokeID=\"0\" sessionID=\"468013572\">" + element("RSP-CODE", "200") +
           element("RSP-REASON", "OK") + element("LI-SERVER", "Dodev Arezev Aredav Ireve") + " </RSP.LOGIN>" +
           " </ESPA-X>";
}

QByteArray TTetronikOscarProtocol::heartbeatDocument() {
    return padded(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> " + rootStart("2018-01-26T09:53:20", schemaLocation()) +
        " <RSP.HEARTBEAT invokeID=\"2798\" sessionID=\"2019031108450710.40.12.2075126\">" +
        element("RSP-CODE", "200") + element("RSP-REASON", "OK") + " </RSP.HEARTBEAT>" + " </ESPA-X>");
}

QByteArray TTetronikOscarProtocol::pageStartDocument() {
    return padded("<?xml version=\"1.0\" encoding=\"UTF-8\"?> " +
                  rootStart("2018-01-26T09:52:23", schemaLocation()) +
                  " <RSP.P-START invokeID=\"2796\" sessionID=\"2019031108450710.40.12.2075126\">" +
                  element("SP-PR-TAN", "281951176") + element("RSP-CODE", "200") +
                  element("RSP-REASON", "OK") + " </RSP.P-START>" + " </ESPA-X>");
}

TEspaxAnswer TTetronikOscarProtocol::GetResponse(const QString& aMessage) {
    TEspaxAnswer answer;
    if (aMessage.contains(QLatin1String("REQ.LOGIN"))) answer.reply = header() + loginDocument();
    if (aMessage.contains(QLatin1String("REQ.HEARTBEAT"))) answer.reply = header() + heartbeatDocument();
    if (aMessage.contains(QLatin1String("REQ.P-START"))) {
        // Only this branch fills page, which the frame then lists.
        answer.page = ParseAlarm(aMessage);
        answer.reply = header() + pageStartDocument();
    }
    return answer;
}

TEspaxPage TTetronikOscarProtocol::ParseAlarm(const QString& aMessage) {
    QString rest = aMessage;
    TEspaxPage page;
    // Both skips cut the same string, so the text marker is searched for only after the group
    // marker; a text element placed before the group ID is not found.
    skipPast(rest, QLatin1String("<CP-GROUPID>"));
    page.groupId = TStringUtils::readString(rest, u'<');
    skipPast(rest, QLatin1String("<CP-TEXTMSG>"));
    page.text = TStringUtils::readString(rest, u'<');
    return page;
}

QString TTetronikOscarProtocol::pageListLine(const QDateTime& aAt, const TEspaxPage& aPage) {
    // With the time 09:05:07, the text "Ward 3" and the group "12", the line is "09:05:07 MSG =
    // Ward 3 Group ID = 12".
    return aAt.toString(QStringLiteral("hh:mm:ss")) + QStringLiteral(" MSG = ") + aPage.text +
           QStringLiteral(" Group ID = ") + aPage.groupId;
}
