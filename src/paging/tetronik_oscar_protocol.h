#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

// One page the middleware started: the group called and the text sent.
struct TEspaxPage {
    QString groupId;
    QString text;
};

// What one request is answered with, and the page it started, if any.
struct TEspaxAnswer {
    QByteArray reply;
    std::optional<TEspaxPage> page;
};

// The fixed ESPA-X 1.00 answers of the Tetronik Oscar paging server. Each reply
// is a 10-byte header and a one-line response document reporting success.
class TTetronikOscarProtocol {
public:
    static constexpr quint16 kDefaultPort = 2023;
    static constexpr const char* kEspaxNamespace = "http://ns.espa-x.org/espa-x";
    static constexpr const char* kSchemaInstanceNamespace = "http://www.w3.org/2001/XMLSchema-instance";
    static constexpr const char* kSchemaLocation = "http://schema.espa-x.org/espa-x100.xsd";

    // "EX" 00 00 02 00 00 00 00 8F, the same before every document.
    static QByteArray header();
    static QByteArray loginDocument();
    // Padded with blanks to 500 characters.
    static QByteArray heartbeatDocument();
    static QByteArray pageStartDocument();

    // Looks for REQ.LOGIN, REQ.HEARTBEAT and REQ.P-START, in this order, each one
    // found overriding the one before; empty reply when none is there.
    static TEspaxAnswer GetResponse(const QString& aMessage);
    // The group and text of a page-start request, read the way the server reads them.
    static TEspaxPage ParseAlarm(const QString& aMessage);
    // "hh:mm:ss MSG = <text> Group ID = <group>"
    static QString pageListLine(const QDateTime& aAt, const TEspaxPage& aPage);
};
