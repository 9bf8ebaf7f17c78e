/*
 * Decides how the bytes of a connection divide into messages, and divides them. TReplayFraming
 * maps TFraming to the names in kNames by position and guesses a framing from a recording's first
 * non-empty read. TFrameSplitter keeps the bytes that do not yet make a whole message in fPending
 * across add() calls and cuts off each message whose end messageEnd finds. In MLLP, bytes outside
 * a frame go to fDropped, which holds only what the latest add() dropped.
 */
#include "replay/replay_framing.h"

#include <QRegularExpression>

#include "replay/recording.h"

namespace {

constexpr char kStartBlock = '\x0b';
constexpr char kFileSeparator = '\x1c';

// The order must follow TFraming's enumerators, since fromName and name convert by index.
const char* const kNames[] = {"MLLP",     "Lines CR LF", "Lines CR",
                              "Lines LF", "HTTP/1.1",    "One read per message"};

bool isHttpStart(const QByteArray& aBytes) {
    // Either a status line or a request line, tested on the first 256 bytes. The header block must
    // also be complete in the same read.
    static const QRegularExpression start(
        QStringLiteral("^(HTTP/1\\.[01] |[A-Z]+ \\S+ HTTP/1\\.[01]\\r\\n)"));
    return start.match(QString::fromLatin1(aBytes.left(256))).hasMatch() && aBytes.contains("\r\n\r\n");
}

// The body length a header block announces; 0 without Content-Length.
qsizetype contentLength(const QByteArray& aHeader) {
    // At most nine digits, so the value fits easily in qsizetype. The leading CR LF keeps the
    // match to a header line after the first.
    static const QRegularExpression length(QStringLiteral("\\r\\ncontent-length:[ \\t]*(\\d{1,9})"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = length.match(QString::fromLatin1(aHeader));
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

}  // namespace

QStringList TReplayFraming::names() {
    QStringList all;
    for (const char* name : kNames) all << QLatin1String(name);
    return all;
}

TFraming TReplayFraming::fromName(const QString& aName) {
    const qsizetype index = names().indexOf(aName);
    // Any name not in the list, including an empty one, gives PerRead.
    return index < 0 ? TFraming::PerRead : TFraming(index);
}

QString TReplayFraming::name(TFraming aFraming) {
    return QLatin1String(kNames[int(aFraming)]);
}

TFraming TReplayFraming::detect(const QList<TRecordingEvent>& aEvents) {
    const TRecordingEvent* first = nullptr;
    for (const TRecordingEvent& event : aEvents)
        if (!event.bytes.isEmpty()) {
            first = &event;
            break;
        }
    // A recording without a single non-empty read has nothing to go by, so each read is one
    // message.
    if (!first) return TFraming::PerRead;
    if (first->bytes.startsWith(kStartBlock)) return TFraming::Mllp;
    if (isHttpStart(first->bytes)) return TFraming::Http;
    // Lines only when every read of that side is text that ends with the same line end.
    const QByteArray& bytes = first->bytes;
    const TFraming lines = bytes.endsWith("\r\n") ? TFraming::LinesCrLf
                           : bytes.endsWith('\r') ? TFraming::LinesCr
                           : bytes.endsWith('\n') ? TFraming::LinesLf
                                                  : TFraming::PerRead;
    if (lines == TFraming::PerRead) return lines;
    // Only reads from the same side as the first read are checked.
    for (const TRecordingEvent& event : aEvents) {
        if (event.side != first->side || event.bytes.isEmpty()) continue;
        // For CR a LF anywhere rules it out, and for LF a CR does, so CR LF text fits neither
        // single line end.
        const bool ends = lines == TFraming::LinesCrLf ? event.bytes.endsWith("\r\n")
                          : lines == TFraming::LinesCr
                              ? event.bytes.endsWith('\r') && !event.bytes.contains('\n')
                              : event.bytes.endsWith('\n') && !event.bytes.contains('\r');
        if (!ends) return TFraming::PerRead;
        // Any control byte other than CR, LF or tab means binary data, so lines are not assumed.
        for (const char c : event.bytes)
            if (quint8(c) < 0x20 && c != '\r' && c != '\n' && c != '\t') return TFraming::PerRead;
    }
    return lines;
}

TFrameSplitter::TFrameSplitter(TFraming aFraming, qsizetype aMaxPending)
    : fFraming(aFraming), fMaxPending(std::max<qsizetype>(1, aMaxPending)) {}

QByteArray TFrameSplitter::takePending() {
    return std::exchange(fPending, {});
}

QList<QByteArray> TFrameSplitter::add(const QByteArray& aRead) {
    QList<QByteArray> messages;
    // Cleared on every call, including an empty read, so dropped() reflects only this read.
    fDropped.clear();
    if (aRead.isEmpty()) return messages;
    if (fFraming == TFraming::PerRead) {
        messages << aRead;
        return messages;
    }
    fPending += aRead;
    dropBeforeFrame();
    // After each cut, bytes before the next VT are dropped again, so every message taken starts at
    // a frame.
    for (qsizetype end = messageEnd(); end > 0; end = messageEnd()) {
        messages << fPending.left(end);
        fPending.remove(0, end);
        dropBeforeFrame();
    }
    // A message that outgrows the limit goes out unfinished, so memory stays bounded.
    if (fPending.size() > fMaxPending) messages << takePending();
    return messages;
}

void TFrameSplitter::dropBeforeFrame() {
    if (fFraming != TFraming::Mllp) return;
    const qsizetype start = fPending.indexOf(kStartBlock);
    // Without any VT, all of fPending is dropped.
    const qsizetype before = start < 0 ? fPending.size() : start;
    fDropped += fPending.left(before);
    fPending.remove(0, before);
}

qsizetype TFrameSplitter::messageEnd() const {
    switch (fFraming) {
        case TFraming::LinesCrLf: {
            const qsizetype at = fPending.indexOf("\r\n");
            return at < 0 ? -1 : at + 2;
        }
        case TFraming::LinesCr:
        case TFraming::LinesLf: {
            const qsizetype at = fPending.indexOf(fFraming == TFraming::LinesCr ? '\r' : '\n');
            return at < 0 ? -1 : at + 1;
        }
        case TFraming::Mllp: {
            // FS ends the message with the line end after it, which may still be on its way.
            const qsizetype at = fPending.indexOf(kFileSeparator);
            // When FS is the last byte so far, the next read decides whether a CR or LF belongs to
            // this message. For example, "\x0bmsg\x1c\r" ends after the CR.
            if (at < 0 || at + 1 >= fPending.size()) return -1;
            const char next = fPending.at(at + 1);
            return next == '\r' || next == '\n' ? at + 2 : at + 1;
        }
        case TFraming::Http: {
            const qsizetype header = fPending.indexOf("\r\n\r\n");
            if (header < 0) return -1;
            // The length comes from the headers up to the CR LF of the last header line. A header
            // block ending at index 40 with Content-Length 10 gives 54.
            const qsizetype whole = header + 4 + contentLength(fPending.left(header + 2));
            return whole <= fPending.size() ? whole : -1;
        }
        case TFraming::PerRead:
            break;
    }
    return -1;
}
