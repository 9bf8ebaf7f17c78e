#pragma once

#include <QHostAddress>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <functional>

#include "lab/control_access.h"

struct THttpRequest;
class TAutomation;
class TControlConnections;
class TMainForm;
class TTrafficJournal;

// The local HTTP control API of a running program: actions, the controls, the
// traffic and quit. One request per connection; requests and connections are
// bounded, and whatever a request holds ends in an answer, never in a crash.
//
// Connections live on a thread of their own, which accepts, reads heads, checks
// the token, serves the traffic and writes every answer; only what touches the
// window (actions, controls, quit) is handed to the UI thread, already read.
class TControlServer : public QObject {
    Q_OBJECT
public:
    // An empty token lets every request in that access lets through.
    TControlServer(TMainForm& form, TTrafficJournal& traffic, QByteArray token,
                   TControlAccess access = TControlAccess(), QObject* parent = nullptr);
    ~TControlServer() override;

    // Called with each automation a request starts, before it runs.
    void setOnAutomation(std::function<void(TAutomation&)> onAutomation) {
        fOnAutomation = std::move(onAutomation);
    }
    // Returns an error text, empty when it listens.
    QString listen(const QHostAddress& address, quint16 port);
    quint16 port() const { return fPort; }
    // GET /healthz answers 200 once set, 503 before: the devices the run loads at start are up.
    void setReady(bool ready) { fReady = ready; }
    bool ready() const { return fReady; }
    // Connections held at once.
    int slotCount() const { return fSlots; }

    // Connections held at once under a generous open-files limit; a low limit
    // gets a quarter of it, as each slot keeps a descriptor back for itself.
    static constexpr int kMaxSlots = 256;
    static int slotsFor(int openFilesLimit);
    // From accept to the end of the request head; then 408.
    static constexpr int kHeadMs = 2000;
    // A body that stops coming, or an answer that stops leaving, ends after this.
    static constexpr int kIdleMs = 10000;
    static constexpr int kMaxActions = 1000;
    static constexpr int kMaxTrafficEvents = 1000;
    // A page's JSON stops growing here; its first event comes whatever its size.
    static constexpr qsizetype kMaxTrafficBytes = 4 * 1024 * 1024;

    // The Bearer token of an Authorization header is the expected one, compared
    // in time that does not depend on where they differ.
    static bool authorized(const QByteArray& header, const QByteArray& token);
    // The lines of a POST /actions body: plain lines, or a JSON array of strings
    // or {"actions": [...]}. Returns an error text, empty when read.
    static QString readActions(const QByteArray& body, QStringList& actions);
    // The body of GET /traffic?since=after: {"events": [...], "next": N}, N being
    // the since of the following page. Any thread.
    static QByteArray trafficPage(const TTrafficJournal& traffic, qint64 after);

private:
    friend class TControlConnections;
    // Starts fThread and returns once its event loop is up.
    void startThread();
    // Runs the work on fThread and returns once it has run.
    void runOnThread(const std::function<void()>& aWork);
    using Respond = std::function<void(int status, const QJsonObject& body)>;
    // An answer of any content type.
    using Reply = std::function<void(int status, const QByteArray& content, const QByteArray& type)>;

    // On the UI thread: the requests that touch the window, token and body checked.
    void controls(const Respond& respond);
    void devices(const Respond& respond);
    void metrics(const Reply& reply);
    void runActions(const QStringList& actions, const Respond& respond);
    void quit();

    TMainForm& fForm;
    TTrafficJournal& fTraffic;
    QByteArray fToken;
    TControlAccess fAccess;
    std::function<void(TAutomation&)> fOnAutomation;
    bool fBusy = false;
    std::atomic<bool> fReady{false};
    int fSlots = 0;
    quint16 fPort = 0;
    QThread fThread;
    // Lives on fThread; deleted there.
    TControlConnections* fConnections = nullptr;
};
