#include "fuzz_input.h"
#include "lab/control_access.h"
#include "lab/http_request.h"

// The control API's request reader: whatever a client sends is Incomplete, an
// error it can answer, or a request that keeps what it read however much follows;
// and the Host and Origin checks let through only what names this server.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TFuzzInput input(data, size);
    const QByteArray& bytes = input.bytes();
    const THttpRequest::TParse parse = THttpRequest::parse(bytes);
    using TStatus = THttpRequest::TParse::TStatus;
    switch (parse.status) {
        case TStatus::Error:
            fuzzCheck(QList<int>{400, 413, 431, 501, 505}.contains(parse.errorCode));
            break;
        case TStatus::Incomplete:
            // Waiting for more is bounded: a head that never ends is refused once it is too long.
            fuzzCheck(parse.headRead || bytes.size() <= THttpRequest::kMaxHead);
            break;
        case TStatus::Complete: {
            const THttpRequest& request = parse.request;
            fuzzCheck(parse.headRead && request.path.startsWith('/') && !request.method.isEmpty());
            fuzzCheck(request.body.size() <= THttpRequest::kMaxBody);
            fuzzCheck(request.body.size() == request.headers.value("content-length", "0").toLongLong());
            for (auto it = request.headers.begin(); it != request.headers.end(); ++it)
                fuzzCheck(it.key() == it.key().toLower() && !it.value().contains('\n'));
            const THttpRequest::TParse longer = THttpRequest::parse(bytes + "GET / HTTP/1.1\r\n\r\n");
            fuzzCheck(longer.status == TStatus::Complete && longer.request.body == request.body &&
                      longer.request.headers == request.headers && longer.request.path == request.path);
            // A request let through names this server, and a page's origin is its own.
            static const TControlAccess access({"tessaly.lab"});
            const TControlAccess::TRefusal refusal =
                access.check(request, QHostAddress(QHostAddress::LocalHost));
            fuzzCheck(refusal.status == 0 || refusal.status == 421 || refusal.status == 403);
            if (refusal.status == 0 && request.headers.contains("host")) {
                const QString host = TControlAccess::hostName(request.headers.value("host"));
                fuzzCheck(host == "localhost" || host == "tessaly.lab" || host == "127.0.0.1");
            }
            if (refusal.status == 0 && request.headers.contains("origin"))
                fuzzCheck(request.headers.value("origin").toLower() ==
                          "http://" + request.headers.value("host").toLower());
            break;
        }
    }
    return 0;
}
