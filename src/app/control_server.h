#pragma once

#include <QHostAddress>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <functional>

struct THttpRequest;
class QTcpSocket;
class TAutomation;
class TMainForm;
class TTrafficJournal;

// The local HTTP control API of a running program: actions, the controls, the
// traffic and quit. One request per connection; requests and connections are
// bounded, and whatever a request holds ends in an answer, never in a crash.
class TControlServer : public QObject {
    Q_OBJECT
public:
    // An empty token lets every request in.
    TControlServer(TMainForm& form, TTrafficJournal& traffic, QByteArray token, QObject* parent = nullptr);

    // Called with each automation a request starts, before it runs.
    void setOnAutomation(std::function<void(TAutomation&)> onAutomation) {
        fOnAutomation = std::move(onAutomation);
    }
    // Returns an error text, empty when it listens.
    QString listen(const QHostAddress& address, quint16 port);
    quint16 port() const { return fServer.serverPort(); }

    static constexpr int kMaxConnections = 32;
    static constexpr int kIdleMs = 10000;
    static constexpr int kMaxActions = 1000;
    static constexpr int kMaxTrafficEvents = 1000;

    // The Bearer token of an Authorization header is the expected one, compared
    // in time that does not depend on where they differ.
    static bool authorized(const QByteArray& header, const QByteArray& token);
    // The lines of a POST /actions body: plain lines, or a JSON array of strings
    // or {"actions": [...]}. Returns an error text, empty when read.
    static QString readActions(const QByteArray& body, QStringList& actions);

private:
    using Respond = std::function<void(int status, const QJsonObject& body)>;

    void accept();
    void read(QTcpSocket* socket);
    void dispatch(const THttpRequest& request, const Respond& respond);
    void runActions(const THttpRequest& request, const Respond& respond);
    static void answer(QTcpSocket* socket, int status, const QJsonObject& body);
    // A connection that sends or takes nothing for a while is dropped; stopped while actions run.
    static void watchIdle(QTcpSocket* socket, bool watching);

    TMainForm& fForm;
    TTrafficJournal& fTraffic;
    QByteArray fToken;
    std::function<void(TAutomation&)> fOnAutomation;
    // Before the server, so its sockets still find them while it is destroyed.
    int fConnections = 0;
    bool fBusy = false;
    QTcpServer fServer;
};
