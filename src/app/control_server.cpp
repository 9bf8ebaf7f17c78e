/*
 * Serves the control API. Each connection carries one HTTP request, which is parsed by
 * THttpRequest, checked against the bearer token when one is set, and routed to an action run, the
 * control list, a traffic read or quit. Request bytes build up in a socket property until the
 * parse is no longer incomplete. Each socket gets an idle timer that aborts it while the request
 * is still arriving and again after the answer. Only one action run goes at a time; a second
 * request meanwhile gets 409.
 */
#include "app/control_server.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include "app/automation.h"
#include "app/http_request.h"
#include "app/main_form.h"
#include "app/traffic_journal.h"

namespace {

// The one JSON shape used for every error body: {"error": text}.
QJsonObject error(const QString& text) {
    return {{"error", text}};
}

// Status line reason phrases. An unlisted code gets "Error". Parse failures use the same text as
// their error body.
const char* reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 409:
            return "Conflict";
        case 413:
            return "Payload Too Large";
        case 431:
            return "Request Header Fields Too Large";
        case 501:
            return "Not Implemented";
        case 505:
            return "HTTP Version Not Supported";
        default:
            return "Error";
    }
}

}  // namespace

TControlServer::TControlServer(TMainForm& form, TTrafficJournal& traffic, QByteArray token, QObject* parent)
    : QObject(parent), fForm(form), fTraffic(traffic), fToken(std::move(token)) {
    // QTcpServer stops taking new connections while this many wait unaccepted. accept() also caps
    // the number open at the same figure.
    fServer.setMaxPendingConnections(kMaxConnections);
    connect(&fServer, &QTcpServer::newConnection, this, [this] { accept(); });
}

QString TControlServer::listen(const QHostAddress& address, quint16 port) {
    // An empty result means listening; otherwise it is the message to show.
    if (fServer.listen(address, port)) return {};
    return QStringLiteral("Cannot listen for control on %1 port %2: %3")
        .arg(address.toString())
        .arg(port)
        .arg(fServer.errorString());
}

// True only when the header is exactly "Bearer " followed by the token, byte for byte and
// case-sensitive. A missing header arrives here empty and fails.
bool TControlServer::authorized(const QByteArray& header, const QByteArray& token) {
    // Digests of equal length, compared without an early exit.
    const QByteArray given = QCryptographicHash::hash(header, QCryptographicHash::Sha256);
    const QByteArray wanted = QCryptographicHash::hash("Bearer " + token, QCryptographicHash::Sha256);
    unsigned char difference = 0;
    for (qsizetype i = 0; i < wanted.size(); ++i) difference |= given[i] ^ wanted[i];
    return difference == 0;
}

// A trimmed body that starts with [ or { is JSON: either an array of strings or an object holding
// an "actions" array. Any other body holds one action per line, skipping blank and # lines.
// Returns the error text, empty on success; actions may already be partly filled when it fails.
QString TControlServer::readActions(const QByteArray& body, QStringList& actions) {
    const QByteArray bare = body.trimmed();
    if (bare.startsWith('[') || bare.startsWith('{')) {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(bare, &parseError);
        if (document.isNull()) return "bad JSON: " + parseError.errorString();
        const QJsonArray list =
            document.isArray() ? document.array() : document.object().value("actions").toArray();
        // Checked after the list is read, so an object such as {"actions": "x"} is refused rather
        // than running nothing.
        if (document.isObject() && !document.object().value("actions").isArray())
            return QStringLiteral("JSON needs an \"actions\" array");
        for (const QJsonValue& value : list) {
            if (!value.isString()) return QStringLiteral("every action must be a string");
            actions << value.toString();
        }
    } else {
        for (const QByteArray& raw : body.split('\n')) {
            QString action = QString::fromUtf8(raw);
            if (action.endsWith('\r')) action.chop(1);
            if (!action.trimmed().isEmpty() && !action.trimmed().startsWith('#')) actions << action;
        }
    }
    // The limit is checked after collecting, so it holds for both formats.
    if (actions.size() > kMaxActions) return QStringLiteral("more than %1 actions").arg(kMaxActions);
    return {};
}

void TControlServer::accept() {
    while (QTcpSocket* socket = fServer.nextPendingConnection()) {
        // Over the limit, the connection is cut at once and gets no answer.
        if (fConnections >= kMaxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++fConnections;
        // Parented to the socket, so it goes when the socket does. watchIdle finds it again with
        // findChild.
        auto* idle = new QTimer(socket);
        idle->setSingleShot(true);
        connect(idle, &QTimer::timeout, socket, &QTcpSocket::abort);
        watchIdle(socket, true);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The count falls when the socket object is destroyed, not when it disconnects.
        connect(socket, &QObject::destroyed, this, [this] { --fConnections; });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
    }
}

void TControlServer::read(QTcpSocket* socket) {
    // One request per connection: once it is whole, the rest is not read.
    if (socket->property("handled").toBool()) {
        socket->readAll();
        return;
    }
    QByteArray buffer = socket->property("buffer").toByteArray();
    // Caps the buffer at kMaxHead + kMaxBody + 4 bytes in all, however much the client sends;
    // THttpRequest then decides whether that is too much.
    buffer += socket->read(THttpRequest::kMaxHead + THttpRequest::kMaxBody + 4 - buffer.size());
    socket->setProperty("buffer", buffer);
    const THttpRequest::TParse parse = THttpRequest::parse(buffer);
    // The buffer stays and the idle timer keeps running; the next readyRead adds to it.
    if (parse.status == THttpRequest::TParse::TStatus::Incomplete) return;
    socket->setProperty("handled", true);
    socket->setProperty("buffer", QVariant());
    // Stopped while the request is handled, so a long action run is not cut off; answer() starts
    // it again.
    watchIdle(socket, false);
    if (parse.status == THttpRequest::TParse::TStatus::Error) {
        answer(socket, parse.errorCode, error(QString::fromLatin1(reason(parse.errorCode))));
        return;
    }
    // The answer may come many event-loop turns later, after the client has gone and the socket
    // has been deleted. The guard then makes it do nothing.
    QPointer<QTcpSocket> guarded(socket);
    dispatch(parse.request, [guarded](int status, const QJsonObject& body) {
        if (guarded) answer(guarded, status, body);
    });
}

void TControlServer::dispatch(const THttpRequest& request, const Respond& respond) {
    // With an empty token, authorization is off and every request passes.
    if (!fToken.isEmpty() && !authorized(request.headers.value("authorization"), fToken)) {
        respond(401, error("unauthorized"));
        return;
    }
    // The query string is read separately, from request.query.
    const QByteArray route = request.method + ' ' + request.path;
    if (route == "POST /actions") {
        runActions(request, respond);
    } else if (route == "GET /controls") {
        QJsonArray controls;
        for (const auto& [name, kind, value] : TAutomation::controlRows(fForm))
            controls.append(QJsonObject{{"name", name}, {"kind", kind}, {"value", value}});
        respond(200, {{"controls", controls}});
    } else if (route == "GET /traffic") {
        bool ok = true;
        const QString since = QUrlQuery(QString::fromLatin1(request.query)).queryItemValue("since");
        // No since means 0. Text such as "abc" or "-1" gets 400; otherwise since() is called with
        // the kMaxTrafficEvents limit.
        const qint64 after = since.isEmpty() ? 0 : since.toLongLong(&ok);
        if (!ok || after < 0) {
            respond(400, error("since needs a sequence number"));
            return;
        }
        QJsonArray events;
        for (const TTrafficEvent& event : fTraffic.since(after, kMaxTrafficEvents))
            events.append(event.toJson());
        respond(200, {{"events", events}});
    } else if (route == "POST /quit") {
        respond(200, {{"ok", true}});
        // After the answer has left.
        QTimer::singleShot(100, &fForm, [this] { fForm.close(); });
    } else if (request.path == "/actions" || request.path == "/controls" || request.path == "/traffic" ||
               request.path == "/quit") {
        respond(405, error("method not allowed"));
    } else {
        respond(404, error("not found"));
    }
}

void TControlServer::runActions(const THttpRequest& request, const Respond& respond) {
    QStringList actions;
    // The body is checked before the busy flag, so a malformed body gets 400 even while another
    // run is going.
    if (const QString problem = readActions(request.body, actions); !problem.isEmpty()) {
        respond(400, error(problem));
        return;
    }
    // fBusy is cleared only in the done handler below, so until a run finishes every later POST
    // /actions gets 409.
    if (fBusy) {
        respond(409, error("actions of another request are running"));
        return;
    }
    fBusy = true;
    struct TCollected {
        QJsonArray results, output, errors;
        bool cannotRun = false;
    };
    // Shared, so the output, error and signal lambdas and the done handler all fill one record
    // that outlives this call.
    auto collected = std::make_shared<TCollected>();
    auto* automation = new TAutomation(
        fForm, actions, false, [collected](const QString& line) { collected->output.append(line); },
        [collected](const QString& line) { collected->errors.append(line); });
    automation->setTraffic(&fTraffic);
    // The optional hook gets the automation before any of its actions run.
    if (fOnAutomation) fOnAutomation(*automation);
    // A quit action closes the form after the same 100 ms delay as POST /quit.
    automation->setQuit([this] { QTimer::singleShot(100, &fForm, [this] { fForm.close(); }); });
    connect(automation, &TAutomation::ran, automation,
            [collected](const QString& action, const QString& problem) {
                QJsonObject result{{"action", action}, {"ok", problem.isEmpty()}};
                if (!problem.isEmpty()) result.insert("error", problem);
                collected->results.append(result);
            });
    connect(automation, &TAutomation::failed, automation, [collected] { collected->cannotRun = true; });
    connect(automation, &TAutomation::done, this, [this, automation, collected, respond] {
        fBusy = false;
        automation->deleteLater();
        // ok reflects whether any error line was written. The status is 400 only when failed()
        // fired, so a run with errors can still answer 200 with ok false.
        const bool ok = collected->errors.isEmpty();
        respond(collected->cannotRun ? 400 : 200, {{"ok", ok},
                                                   {"results", collected->results},
                                                   {"output", collected->output},
                                                   {"errors", collected->errors}});
    });
    automation->start();
}

void TControlServer::answer(QTcpSocket* socket, int status, const QJsonObject& body) {
    // Compact JSON plus a newline; Content-Length counts that newline.
    const QByteArray content = QJsonDocument(body).toJson(QJsonDocument::Compact) + '\n';
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    head += "Content-Type: application/json\r\nConnection: close\r\n";
    if (status == 401) head += "WWW-Authenticate: Bearer\r\n";
    head += "Content-Length: " + QByteArray::number(content.size()) + "\r\n\r\n";
    socket->write(head + content);
    // disconnectFromHost closes only after the written bytes have gone. The restarted idle timer
    // aborts the socket if the client never takes them.
    socket->disconnectFromHost();
    watchIdle(socket, true);
}

void TControlServer::watchIdle(QTcpSocket* socket, bool watching) {
    // The socket's QTimer child, which accept() gives every socket it keeps.
    auto* idle = socket->findChild<QTimer*>();
    if (watching)
        idle->start(kIdleMs);
    else
        idle->stop();
}
