#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

class QAbstractButton;
class TFaultsBox;
struct TFaultPlan;
class TInstrumentFrame;
class TTcpConnection;
class TTcpServer;

// What one pass writes back to the middleware, both forms made once, so a panel
// that keeps a reply hands it out at the cost of a copy.
class TReply {
public:
    // 7-bit characters ('?' above 0x7F), CR LF appended.
    static TReply line(QString aText);
    // Byte for byte, CR LF appended.
    static TReply bytes(QByteArray aBytes);

    // The reply as the traffic pane and the log show it.
    const QString& shown() const { return fShown; }
    // The bytes as they go on the wire.
    const QByteArray& wire() const { return fWire; }

private:
    QString fShown;
    QByteArray fWire;
};

// The listening side of a simulator: its TCP server, the port rule, the states of
// its start and stop buttons, the request/reply pass its connections run and the
// faults its connections play.
//
// Destroying it closes every connection and waits for their threads, so a panel
// declares it after every member that its handlers read.
class TListener {
public:
    // What stop() does with the connections already accepted.
    enum class TStop { KeepConnections, CloseConnections };

    struct TSettings {
        // The server's object name, as tests and the automation find it.
        QString serverName = QStringLiteral("tcpServer");
        // The port when the port text is not a number.
        quint16 fallbackPort = 0;
        // IPv4 and IPv6; otherwise IPv4 only.
        bool ipv6 = false;
        TStop stop = TStop::KeepConnections;
        // The panel's "Faults" group offers the HL7 faults too.
        bool hl7Faults = false;
    };

    // The panel's own answer to one message; none writes nothing.
    using TReplyFunction = std::function<std::optional<TReply>(const QString& aMessage)>;
    struct TPass {
        // How long a pass lets a message gather after its first byte.
        int waitMs = 200;
        // Both directions go to the instrument's trace log too.
        bool log = false;
        TReplyFunction reply;
    };

    TListener(TInstrumentFrame* aPanel, TSettings aSettings);
    ~TListener();
    TListener(const TListener&) = delete;
    TListener& operator=(const TListener&) = delete;

    TTcpServer* server() const { return fServer; }
    // The connection's peer address, an IPv4 peer of a dual-stack server in dotted form.
    static QString peerAddress(const TTcpConnection& aConnection);
    // "address:port" of the connection's peer.
    static QString peer(const TTcpConnection& aConnection);

    // Every connection runs the request/reply pass.
    void serve(TPass aPass);
    // Every connection runs the panel's own handler, again and again while it is up.
    void serve(std::function<void(TTcpConnection&)> aExecute);
    // Run on the connection's own thread as each connection begins and as it ends.
    void watchConnections(std::function<void(TTcpConnection&)> aConnected,
                          std::function<void(TTcpConnection&)> aDisconnected);

    // The buttons start() and stop() flip; start enabled, stop disabled.
    void setButtons(QAbstractButton* aStart, QAbstractButton* aStop);
    // Start enabled (stop disabled) or both disabled.
    void enableButtons(bool aEnabled);

    // Listens anew on the port the text gives (the fallback when it is no
    // number), at the panel's local address (every address when it is empty),
    // then flips the buttons. Throws TSocketError and leaves the buttons
    // as they were when it cannot listen. With TStop::CloseConnections the
    // connections of an earlier start end first.
    void start(const QString& aPortText);
    // Stops as the settings say, then flips the buttons.
    void stop();

private:
    // Holds a connection thread back while the UI thread's backlog is over its bound.
    static void waitForUi(TTcpConnection& aConnection);
    void pass(TTcpConnection& aConnection, const TPass& aPass);
    // Every write of the connection goes through the panel's fault profile.
    std::function<void(TTcpConnection&)> withFaults(std::function<void(TTcpConnection&)> aConnected);
    void play(TTcpConnection& aConnection, const TFaultPlan& aPlan);
    void report(const QString& aText, bool aRX, bool aLog, const QByteArray& aBytes,
                const TTcpConnection& aPeer);
    void setButtonStates(bool aStart, bool aStop);

    TInstrumentFrame* fPanel;
    TSettings fSettings;
    TTcpServer* fServer;
    TFaultsBox* fFaults;
    QAbstractButton* fStart = nullptr;
    QAbstractButton* fStop = nullptr;
};
