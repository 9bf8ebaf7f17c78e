#include "lab/control_server.h"

#include <sys/socket.h>

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <type_traits>

#include "lab/automation.h"
#include "lab/http_request.h"
#include "lab/metrics.h"
#include "lab/traffic_journal.h"
#include "platform/descriptor_limit.h"
#include "platform/dialogs.h"
#include "platform/native_socket.h"
#include "platform/post.h"
#include "window/device_list_model.h"
#include "window/main_form.h"

namespace {

constexpr int kRetryAcceptMs = 100;

// How long a closing connection may still send what the client no longer needs.
constexpr int kLingerMs = 2000;

// A one-time signal from one thread to another, kept with a lock of ours: ThreadSanitizer
// sees it, where it cannot see through Qt's own blocking calls.
class TDone {
public:
    void set() {
        std::lock_guard held(fLock);
        fDone = true;
        fCondition.notify_one();
    }
    void wait() {
        std::unique_lock held(fLock);
        fCondition.wait(held, [this] { return fDone; });
    }

private:
    std::mutex fLock;
    std::condition_variable fCondition;
    bool fDone = false;
};

QJsonObject error(const QString& text) {
    return {{"error", text}};
}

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
        case 408:
            return "Request Timeout";
        case 403:
            return "Forbidden";
        case 409:
            return "Conflict";
        case 413:
            return "Payload Too Large";
        case 421:
            return "Misdirected Request";
        case 431:
            return "Request Header Fields Too Large";
        case 501:
            return "Not Implemented";
        case 503:
            return "Service Unavailable";
        case 505:
            return "HTTP Version Not Supported";
        default:
            return "Error";
    }
}

QByteArray json(const QJsonObject& body) {
    return QJsonDocument(body).toJson(QJsonDocument::Compact) + '\n';
}

const QByteArray kJson = QByteArrayLiteral("application/json");

QByteArray message(int status, const QByteArray& content, const QByteArray& type = kJson) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    head += "Content-Type: " + type + "\r\nConnection: close\r\n";
    if (status == 401) head += "WWW-Authenticate: Bearer\r\n";
    head += "Content-Length: " + QByteArray::number(content.size()) + "\r\n\r\n";
    return head + content;
}

const QByteArray& tooManyConnections() {
    static const QByteArray answer = message(503, json(error("too many connections")));
    return answer;
}

bool isApiPath(const QByteArray& path) {
    return path == "/actions" || path == "/controls" || path == "/devices" || path == "/traffic" ||
           path == "/quit" || path == "/metrics" || path == "/healthz";
}

}  // namespace

// The connections of the control API, on the server's own thread. Each connection
// holds a slot from accept until its answer is handed over; when every slot is held,
// the connection that has been reading its head the longest makes room (503), as
// it is the likeliest to be stuck; when none is reading a head, the newcomer gets
// the 503. A head has kHeadMs from accept, so slow clients cannot keep the slots.
class TControlConnections : public QObject {
public:
    TControlConnections(TControlServer& owner, int slotCount)
        : fOwner(owner),
          fTraffic(owner.fTraffic),
          fToken(owner.fToken),
          fAccess(owner.fAccess),
          fSlots(slotCount) {
        fServer.setMaxPendingConnections(TControlServer::kMaxSlots);
#if QT_VERSION >= QT_VERSION_CHECK(6, 3, 0)
        fServer.setListenBacklogSize(TControlServer::kMaxSlots);
#endif
        connect(&fServer, &QTcpServer::newConnection, this, [this] { accept(); });
        connect(&fServer, &QTcpServer::acceptError, this,
                [this](QAbstractSocket::SocketError problem) { acceptFailed(problem); });
        fRetry.setSingleShot(true);
        connect(&fRetry, &QTimer::timeout, this, [this] { fServer.resumeAccepting(); });
    }

    // The sockets are the server's children and go after this body, the map before them:
    // none of them may call back into what is half gone.
    ~TControlConnections() override {
        fServer.close();
        for (QTcpSocket* socket : fServer.findChildren<QTcpSocket*>()) socket->disconnect(this);
        fHeld.clear();
    }

    QString listen(const QHostAddress& address, quint16 port) {
        TDescriptorLimit::keepSpare();
        if (!fServer.listen(address, port)) return fServer.errorString();
        return {};
    }
    quint16 port() const {
        return fServer.serverPort();
    }

    // The answer to connection id, once the UI thread has it.
    void answer(quint64 id, int status, const QByteArray& content, const QByteArray& type) {
        if (const auto found = fHeld.find(id); found != fHeld.end())
            send(found->second, status, content, type);
    }

private:
    enum class TStage { Head, Body, Busy };
    struct TConnection {
        quint64 id = 0;
        QTcpSocket* socket = nullptr;
        QTimer* timer = nullptr;
        TStage stage = TStage::Head;
        QByteArray buffer;
    };

    void accept() {
        while (QTcpSocket* socket = fServer.nextPendingConnection()) {
            // Connections writing their answer are on their way out and hold no slot.
            if (qsizetype(fHeld.size()) >= fSlots && !evictOldestHead()) {
                finish(socket, new QTimer(socket), tooManyConnections());
                continue;
            }
            TConnection& connection = fHeld[++fLastId];
            connection.id = fLastId;
            connection.socket = socket;
            connection.timer = new QTimer(socket);
            connection.timer->setSingleShot(true);
            connection.timer->start(TControlServer::kHeadMs);
            const quint64 id = fLastId;
            connect(connection.timer, &QTimer::timeout, this, [this, id] { expired(id); });
            connect(socket, &QTcpSocket::readyRead, this, [this, id] { read(id); });
            connect(socket, &QTcpSocket::disconnected, this, [this, id] { dropped(id); });
        }
    }

    // Out of descriptors Qt stops accepting: take the waiting client off the queue
    // with the spare descriptor and a 503, or wait a little when even that fails.
    void acceptFailed(QAbstractSocket::SocketError problem) {
        if (problem == QAbstractSocket::SocketResourceError &&
            TDescriptorLimit::refuseOne(static_cast<int>(fServer.socketDescriptor()), tooManyConnections())) {
            fServer.resumeAccepting();
            return;
        }
        fRetry.start(kRetryAcceptMs);
    }

    bool evictOldestHead() {
        // Ids grow with accept, so the map is oldest first.
        const auto oldest = std::find_if(fHeld.begin(), fHeld.end(),
                                         [](const auto& each) { return each.second.stage == TStage::Head; });
        if (oldest == fHeld.end()) return false;
        send(oldest->second, 503, tooManyConnections());
        return true;
    }

    void expired(quint64 id) {
        const auto found = fHeld.find(id);
        if (found == fHeld.end()) return;
        TConnection& connection = found->second;
        if (connection.stage == TStage::Head)
            send(connection, 408,
                 json(error(QStringLiteral("no request head within %1 ms").arg(TControlServer::kHeadMs))));
        else if (connection.stage == TStage::Body)
            send(connection, 408, json(error("the body stopped coming")));
    }

    void dropped(quint64 id) {
        const auto found = fHeld.find(id);
        if (found == fHeld.end()) return;
        found->second.socket->deleteLater();
        fHeld.erase(found);
    }

    void read(quint64 id) {
        const auto found = fHeld.find(id);
        if (found == fHeld.end()) return;
        TConnection& connection = found->second;
        if (connection.stage == TStage::Busy) {
            connection.socket->readAll();
            return;
        }
        connection.buffer += connection.socket->read(THttpRequest::kMaxHead + THttpRequest::kMaxBody + 4 -
                                                     connection.buffer.size());
        const THttpRequest::TParse parse = THttpRequest::parse(connection.buffer);
        if (parse.status == THttpRequest::TParse::TStatus::Error) {
            send(connection, parse.errorCode, json(error(QString::fromLatin1(reason(parse.errorCode)))));
            return;
        }
        if (!parse.headRead) return;
        if (const TControlAccess::TRefusal refusal =
                fAccess.check(parse.request, connection.socket->localAddress());
            refusal.status != 0) {
            send(connection, refusal.status, json(error(refusal.reason)));
            return;
        }
        // A readiness probe cannot carry a Secret, and the answer tells nothing but up or not.
        const bool probe = parse.request.method == "GET" && parse.request.path == "/healthz";
        if (!fToken.isEmpty() && !probe &&
            !TControlServer::authorized(parse.request.headers.value("authorization"), fToken)) {
            send(connection, 401, json(error("unauthorized")));
            return;
        }
        if (parse.status == THttpRequest::TParse::TStatus::Incomplete) {
            connection.stage = TStage::Body;
            connection.timer->start(TControlServer::kIdleMs);
            return;
        }
        connection.stage = TStage::Busy;
        connection.timer->stop();
        connection.buffer.clear();
        route(connection, parse.request);
    }

    void route(TConnection& connection, const THttpRequest& request) {
        const QByteArray route = request.method + ' ' + request.path;
        if (route == "GET /traffic") {
            bool ok = true;
            const QString since = QUrlQuery(QString::fromLatin1(request.query)).queryItemValue("since");
            const qint64 after = since.isEmpty() ? 0 : since.toLongLong(&ok);
            if (!ok || after < 0)
                send(connection, 400, json(error("since needs a sequence number")));
            else
                send(connection, 200, TControlServer::trafficPage(fTraffic, after));
        } else if (route == "GET /controls") {
            onUiThread(connection.id, [](TControlServer& owner, const TControlServer::Respond& respond) {
                owner.controls(respond);
            });
        } else if (route == "GET /devices") {
            onUiThread(connection.id, [](TControlServer& owner, const TControlServer::Respond& respond) {
                owner.devices(respond);
            });
        } else if (route == "GET /metrics") {
            onUiThread(connection.id, [](TControlServer& owner, const TControlServer::Reply& reply) {
                owner.metrics(reply);
            });
        } else if (route == "GET /healthz") {
            if (fOwner.ready())
                send(connection, 200, json({{"ready", true}}));
            else
                send(connection, 503, json({{"ready", false}}));
        } else if (route == "POST /actions") {
            QStringList actions;
            if (const QString problem = TControlServer::readActions(request.body, actions);
                !problem.isEmpty()) {
                send(connection, 400, json(error(problem)));
                return;
            }
            onUiThread(connection.id,
                       [actions](TControlServer& owner, const TControlServer::Respond& respond) {
                           owner.runActions(actions, respond);
                       });
        } else if (route == "POST /quit") {
            send(connection, 200, json({{"ok", true}}));
            TPost::to(&fOwner, [owner = &fOwner] { owner->quit(); });
        } else if (isApiPath(request.path)) {
            send(connection, 405, json(error("method not allowed")));
        } else {
            send(connection, 404, json(error("not found")));
        }
    }

    // Runs work on the UI thread; its answer, JSON or a Reply's, comes back here if this is
    // still there.
    template <typename Work>
    void onUiThread(quint64 id, Work work) {
        QPointer<TControlConnections> self(this);
        TControlServer::Reply reply = [self, id](int status, const QByteArray& content,
                                                 const QByteArray& type) {
            // Called on the UI thread, which destroys this only after stopping its thread.
            if (self)
                TPost::to(self.data(),
                          [self, id, status, content, type] { self->answer(id, status, content, type); });
        };
        TPost::to(&fOwner, [owner = &fOwner, work, reply] {
            if constexpr (std::is_invocable_v<Work, TControlServer&, const TControlServer::Reply&>)
                work(*owner, reply);
            else
                work(*owner,
                     [reply](int status, const QJsonObject& body) { reply(status, json(body), kJson); });
        });
    }

    // The slot is free once the answer is handed over; the connection lives on until it has left.
    void send(TConnection& connection, int status, const QByteArray& content,
              const QByteArray& type = kJson) {
        QTcpSocket* socket = connection.socket;
        QTimer* timer = connection.timer;
        disconnect(socket, nullptr, this, nullptr);
        disconnect(timer, nullptr, this, nullptr);
        const quint64 id = connection.id;
        fHeld.erase(id);
        finish(socket, timer, message(status, content, type));
    }

    // Writes the answer and closes gracefully: once it has left, the sending side is
    // shut and what the client still sends is read and dropped, so the close does not
    // reset the answer away. An answer that makes no progress for kIdleMs ends in a
    // reset, which the client sees as an error rather than a short body.
    void finish(QTcpSocket* socket, QTimer* timer, const QByteArray& bytes) {
        timer->setSingleShot(true);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
        connect(timer, &QTimer::timeout, socket, [socket] {
            if (socket->bytesToWrite() > 0)
                TNativeSocket::resetOnClose(static_cast<int>(socket->socketDescriptor()));
            socket->abort();
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::bytesWritten, socket, [socket, timer] {
            if (socket->bytesToWrite() > 0) {
                timer->start(TControlServer::kIdleMs);
                return;
            }
            ::shutdown(static_cast<int>(socket->socketDescriptor()), SHUT_WR);
            timer->start(kLingerMs);
        });
        timer->start(TControlServer::kIdleMs);
        socket->readAll();
        socket->write(bytes);
    }

    TControlServer& fOwner;
    const TTrafficJournal& fTraffic;
    const QByteArray fToken;
    const TControlAccess fAccess;
    const int fSlots;
    QTcpServer fServer{this};
    QTimer fRetry{this};
    quint64 fLastId = 0;
    std::map<quint64, TConnection> fHeld;
};

TControlServer::TControlServer(TMainForm& form, TTrafficJournal& traffic, QByteArray token,
                               TControlAccess access, QObject* parent)
    : QObject(parent), fForm(form), fTraffic(traffic), fToken(std::move(token)), fAccess(std::move(access)) {
    fThread.setObjectName("control API");
}

TControlServer::~TControlServer() {
    if (!fConnections) return;
    // The thread never waits for this one, so waiting for it cannot deadlock. It ends its own
    // loop, so the last wake-up written to the loop's descriptor is written before the loop
    // closes it.
    runOnThread([this, connections = fConnections] {
        delete connections;
        fThread.quit();
    });
    fThread.wait();
    TDescriptorLimit::release(fSlots + 1);
}

void TControlServer::runOnThread(const std::function<void()>& aWork) {
    // Posting writes to the thread's wake-up descriptor; the work starts once the post is done,
    // so what the work reads and the descriptor's last use stay ordered by our own signals.
    TDone posted;
    TDone done;
    TPost::to(fConnections, [&aWork, &posted, &done] {
        posted.wait();
        aWork();
        done.set();
    });
    posted.set();
    done.wait();
}

int TControlServer::slotsFor(int openFilesLimit) {
    return std::clamp(openFilesLimit / 4, 1, kMaxSlots);
}

QString TControlServer::listen(const QHostAddress& address, quint16 port) {
    if (fConnections) return QStringLiteral("The control API listens already");
    fSlots = slotsFor(TDescriptorLimit::soft());
    fConnections = new TControlConnections(*this, fSlots);
    fConnections->moveToThread(&fThread);
    startThread();
    // The slots and the listener keep their descriptors back from the devices' connections.
    TDescriptorLimit::reserve(fSlots + 1);
    QString problem;
    runOnThread([&] {
        problem = fConnections->listen(address, port);
        fPort = fConnections->port();
    });
    if (problem.isEmpty()) return {};
    return QStringLiteral("Cannot listen for control on %1 port %2: %3")
        .arg(address.toString())
        .arg(port)
        .arg(problem);
}

void TControlServer::startThread() {
    // The thread's event loop makes its wake-up descriptor as the thread starts, and every call
    // posted to it writes there: the first call waits until the loop is up.
    TDone started;
    const QMetaObject::Connection once = connect(
        &fThread, &QThread::started, &fThread, [&started] { started.set(); }, Qt::DirectConnection);
    fThread.start();
    started.wait();
    disconnect(once);
}

bool TControlServer::authorized(const QByteArray& header, const QByteArray& token) {
    // Digests of equal length, compared without an early exit.
    const QByteArray given = QCryptographicHash::hash(header, QCryptographicHash::Sha256);
    const QByteArray wanted = QCryptographicHash::hash("Bearer " + token, QCryptographicHash::Sha256);
    unsigned char difference = 0;
    for (qsizetype i = 0; i < wanted.size(); ++i) difference |= given[i] ^ wanted[i];
    return difference == 0;
}

QString TControlServer::readActions(const QByteArray& body, QStringList& actions) {
    const QByteArray bare = body.trimmed();
    if (bare.startsWith('[') || bare.startsWith('{')) {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(bare, &parseError);
        if (document.isNull()) return "bad JSON: " + parseError.errorString();
        const QJsonArray list =
            document.isArray() ? document.array() : document.object().value("actions").toArray();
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
    if (actions.size() > kMaxActions) return QStringLiteral("more than %1 actions").arg(kMaxActions);
    return {};
}

QByteArray TControlServer::trafficPage(const TTrafficJournal& traffic, qint64 after) {
    // Room for the braces and "next" around the events.
    constexpr qsizetype kFrame = 64;
    QByteArray events;
    qint64 next = after;
    for (const TTrafficEvent& event : traffic.since(after, kMaxTrafficEvents)) {
        const QByteArray one = QJsonDocument(event.toJson()).toJson(QJsonDocument::Compact);
        if (!events.isEmpty() && kFrame + events.size() + 1 + one.size() > kMaxTrafficBytes) break;
        if (!events.isEmpty()) events += ',';
        events += one;
        next = event.sequence;
    }
    return "{\"events\":[" + events + "],\"next\":" + QByteArray::number(next) + "}\n";
}

void TControlServer::controls(const Respond& respond) {
    QJsonArray rows;
    for (const auto& [name, kind, value] : TAutomation::controlRows(fForm))
        rows.append(QJsonObject{{"name", name}, {"kind", kind}, {"value", value}});
    respond(200, {{"controls", rows}});
}

void TControlServer::devices(const Respond& respond) {
    respond(200, {{"devices", TDeviceListModel::json(fForm.panels())}});
}

void TControlServer::metrics(const Reply& reply) {
    const QList<TInstrumentFrame*> panels = fForm.panels();
    QList<TDeviceRow> rows;
    rows.reserve(panels.size());
    for (const TInstrumentFrame* panel : panels) rows << TDeviceRow::counts(*panel);
    TMetrics::TProcess process = TMetrics::process();
    process.devices = panels.size();
    process.paneLinesDropped = fForm.droppedTrafficLines();
    reply(200, TMetrics::text(rows, process), TMetrics::kContentType);
}

void TControlServer::quit() {
    // After the answer has left.
    QTimer::singleShot(100, &fForm, [this] { fForm.close(); });
}

void TControlServer::runActions(const QStringList& actions, const Respond& respond) {
    if (fBusy) {
        respond(409, error("actions of another request are running"));
        return;
    }
    fBusy = true;
    struct TCollected {
        QJsonArray results, output, errors;
        bool cannotRun = false;
    };
    auto collected = std::make_shared<TCollected>();
    auto* automation = new TAutomation(
        fForm, actions, false, [collected](const QString& line) { collected->output.append(line); },
        [collected](const QString& line) { collected->errors.append(line); });
    automation->setTraffic(&fTraffic);
    if (fOnAutomation) fOnAutomation(*automation);
    automation->setQuit([this] { quit(); });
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
        const bool ok = collected->errors.isEmpty();
        QJsonObject answer{{"ok", ok},
                           {"results", collected->results},
                           {"output", collected->output},
                           {"errors", collected->errors}};
        // A box waiting for its answer is news to a client that cannot see the screen.
        if (const QStringList boxes = TDialogs::current().openBoxes(); !boxes.isEmpty())
            answer.insert("boxes", QJsonArray::fromStringList(boxes));
        respond(collected->cannotRun ? 400 : 200, answer);
    });
    automation->start();
}
