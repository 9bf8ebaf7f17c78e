#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// HL7 over MLLP as the simulators really put it on the wire. The end blocks differ
// from the textbook form on purpose: the middleware under test sees exactly these.
class TMllp {
public:
    static constexpr char kStartBlock = '\x0b';     // VT
    static constexpr char kFileSeparator = '\x1c';  // FS
    // Between the segments of every message template.
    static constexpr const char* kSegmentEnd = "\r\n";
    // After the last segment of the built-in templates and of the query acknowledgement.
    static constexpr const char* kTemplateEnd = "\r\x1c\r";
    // After the last line of the waveform and file templates.
    static constexpr const char* kWaveformEnd = "\r\x1c\n";
    // The message type a simulator answers by itself.
    static constexpr const char* kQueryType = "QRY^Q02";

    // VT, the segments joined by CR LF, then CR FS CR.
    static QString frame(const QStringList& segments);

    // Whether a received chunk holds a query anywhere (case-sensitive; nothing is parsed).
    static bool isQuery(const QString& received);

    // The fixed "ACK^R01" answer to a query, stamped with the local time and a "+0200"
    // offset whatever the time zone. Its two segments end with CR alone.
    static QString queryAcknowledgement(const QDateTime& now);
    // What a client channel answers to a received chunk: the acknowledgement, stamped
    // now, when the chunk holds a query; empty otherwise.
    static QString answerQuery(const QString& received);
};
