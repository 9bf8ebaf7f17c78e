/*
 * Parses one HTTP request from a growing buffer; parse is called again with more bytes until it
 * reports Complete or Error. It finds the blank line that ends the head and checks the size
 * bounds. It then splits the head into CR LF lines, validates the start line and each header, and
 * waits for exactly Content-Length body bytes. An Error result carries the status code to answer.
 */
#include "lab/http_request.h"

#include <QList>

namespace {

using TParse = THttpRequest::TParse;

TParse failure(int code) {
    TParse parse;
    parse.status = TParse::TStatus::Error;
    parse.errorCode = code;
    return parse;
}

// An HTTP token is non-empty printable ASCII with no blanks or separators; it is used for the
// method and for header names.
bool isToken(const QByteArray& text) {
    if (text.isEmpty()) return false;
    for (const char c : text)
        if (c <= ' ' || c >= 0x7F || QByteArray("()<>@,;:\\\"/[]?={}").contains(c)) return false;
    return true;
}

// The Content-Length, -1 when the text is not one.
qint64 contentLength(const QByteArray& text) {
    // Only digits and at most twelve of them, so toLongLong cannot overflow and a sign or blank
    // makes the value invalid.
    if (text.isEmpty() || text.size() > 12) return -1;
    for (const char c : text)
        if (c < '0' || c > '9') return -1;
    return text.toLongLong();
}

// The lines of a head, each ended by CR LF; empty when a bare LF or CR is in one.
QList<QByteArray> headLines(const QByteArray& head) {
    QList<QByteArray> lines;
    qsizetype from = 0;
    for (;;) {
        const qsizetype end = head.indexOf("\r\n", from);
        const QByteArray line = head.mid(from, end < 0 ? -1 : end - from);
        // A lone CR or LF anywhere makes the whole head invalid.
        if (line.contains('\n') || line.contains('\r')) return {};
        lines << line;
        if (end < 0) return lines;
        from = end + 2;
    }
}

}  // namespace

THttpRequest::TParse THttpRequest::parse(const QByteArray& bytes) {
    const qsizetype headEnd = bytes.indexOf("\r\n\r\n");
    // No end of head yet: parse keeps waiting, unless the buffer already exceeds the head bound,
    // so an endless head is refused before it grows further.
    if (headEnd < 0) return bytes.size() > kMaxHead ? failure(431) : TParse{};
    if (headEnd > kMaxHead) return failure(431);

    const QList<QByteArray> lines = headLines(bytes.left(headEnd));
    if (lines.isEmpty()) return failure(400);
    const QList<QByteArray> start = lines.first().split(' ');
    if (start.size() != 3 || !isToken(start[0]) || !start[1].startsWith('/')) return failure(400);
    if (start[2] != "HTTP/1.1" && start[2] != "HTTP/1.0") return failure(505);

    TParse parse;
    THttpRequest& request = parse.request;
    request.method = start[0];
    const qsizetype question = start[1].indexOf('?');
    request.path = question < 0 ? start[1] : start[1].left(question);
    request.query = question < 0 ? QByteArray() : start[1].mid(question + 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !isToken(line.left(colon))) return failure(400);
        const QByteArray name = line.left(colon).toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        // Repeated Content-Length headers must agree; any other repeated header keeps its last
        // value.
        if (name == "content-length" && request.headers.contains(name) && request.headers[name] != value)
            return failure(400);
        request.headers.insert(name, value);
    }
    // Transfer encodings are not read, so such a request is refused with 501 and never given a
    // wrong length.
    if (request.headers.contains("transfer-encoding")) return failure(501);
    qint64 length = 0;
    if (request.headers.contains("content-length")) {
        length = contentLength(request.headers.value("content-length"));
        if (length < 0) return failure(400);
        if (length > kMaxBody) return failure(413);
    }
    parse.headRead = true;
    const qsizetype bodyStart = headEnd + 4;
    // headRead is already set here, so the caller can turn the request away on its method or path
    // before the body arrives.
    if (bytes.size() - bodyStart < length) return parse;
    request.body = bytes.mid(bodyStart, length);
    parse.status = TParse::TStatus::Complete;
    return parse;
}
