/*
 * Runs the program end to end over real TCP. The tests cover the JUnit report and the JSON Lines
 * capture, SIGTERM during a wait and during a flood, fault injection, binary payloads and twenty
 * pumps at once. The ControlApi fixture drives the HTTP control API: token handling, Host and
 * Origin checks, readiness and metrics, malformed requests, and ways out while a recorder is
 * blocked. The file ends with tests of the command line's help, version and usage errors. The
 * helpers at the top send raw HTTP, parse capture lines and JUnit cases, and turn action lists
 * into --do arguments.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QXmlStreamReader>

#include <atomic>
#include <cerrno>
#include <thread>

#include "fake_client.h"
#include "fake_server.h"
#include "prometheus_text.h"
#include "temp_folder.h"
#include "tessaly_process.h"
#include "wait_until.h"

namespace {

// What an HTTP request to the control API got back; status 0 when nothing came.
struct THttpAnswer {
    int status = 0;
    // The reply's content read as a JSON object; it stays empty when the content is not an object.
    QJsonObject body;
    QByteArray content;
    QByteArray type;
};

// Sends the request bytes as given and gathers the reply until the socket has been quiet for 5 s
// or is closed. The status is read from bytes 9 to 11: in "HTTP/1.1 404 Not Found", mid(9, 3)
// gives "404".
THttpAnswer askRaw(quint16 port, const QByteArray& request,
                   const QString& host = QStringLiteral("127.0.0.1")) {
    QTcpSocket socket;
    socket.connectToHost(host, port);
    // A port nobody accepts on gives status 0 within 2 s.
    if (!socket.waitForConnected(2000)) return {};
    socket.write(request);
    QByteArray reply;
    while (socket.waitForReadyRead(5000)) reply += socket.readAll();
    reply += socket.readAll();
    THttpAnswer answer;
    // A reply without an HTTP/1.1 status line keeps status 0, the same as no reply.
    if (!reply.startsWith("HTTP/1.1 ")) return answer;
    answer.status = reply.mid(9, 3).toInt();
    const qsizetype headEnd = reply.indexOf("\r\n\r\n");
    answer.content = reply.mid(headEnd + 4);
    answer.body = QJsonDocument::fromJson(answer.content).object();
    // Header names are matched without case; mid(14) skips the 14 characters of "content-type: ".
    for (const QByteArray& line : reply.left(headEnd).split('\n'))
        if (line.toLower().startsWith("content-type: ")) answer.type = line.mid(14).trimmed();
    return answer;
}

THttpAnswer ask(quint16 port, const QByteArray& method, const QByteArray& target, const QByteArray& body = {},
                const QByteArray& token = {}) {
    // Every request names localhost as its Host and always carries a Content-Length, 0 for an
    // empty body.
    QByteArray request = method + ' ' + target + " HTTP/1.1\r\nHost: localhost\r\n";
    // The bearer header is left out when the token is empty, which is how the tests send a request
    // with no token.
    if (!token.isEmpty()) request += "Authorization: Bearer " + token + "\r\n";
    request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    return askRaw(port, request);
}

QList<QJsonObject> captureLines(const QString& path) {
    QFile file(path);
    QList<QJsonObject> lines;
    // A missing or unreadable capture file gives an empty list, which the size assertions then
    // report.
    if (!file.open(QIODevice::ReadOnly)) return lines;
    // Each non-empty line must parse as a JSON object; a line that does not is reported but still
    // appended, as an empty object.
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.isEmpty()) continue;
        const QJsonDocument document = QJsonDocument::fromJson(line);
        EXPECT_TRUE(document.isObject()) << line.toStdString();
        lines << document.object();
    }
    return lines;
}

// The test cases of a JUnit file: name -> failure message (empty for a pass).
QMap<QString, QString> junitCases(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QXmlStreamReader xml(&file);
    QMap<QString, QString> cases;
    QString current;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        // Each testcase element starts an entry with an empty message, which means a pass. A
        // failure element that follows overwrites the entry of the current testcase with its
        // message.
        if (xml.name() == u"testcase") {
            current = xml.attributes().value("name").toString();
            cases.insert(current, QString());
        } else if (xml.name() == u"failure") {
            cases.insert(current, xml.attributes().value("message").toString());
        }
    }
    // An unparsable report becomes one "unreadable" entry holding the reason, so a size or value
    // check prints why.
    if (xml.hasError()) return {{"unreadable", xml.errorString()}};
    return cases;
}

QStringList doActions(const QStringList& actions) {
    QStringList arguments;
    // Each action becomes its own --do argument, in the given order.
    for (const QString& action : actions) arguments << "--do" << action;
    return arguments;
}

QStringList pumpOn(quint16 port) {
    // The port is opened last. Tests that need a setting in place before the port opens insert it
    // ahead of the final action.
    return {"load BD Alaris Infusion Pump", "tick cbEnabled", QStringLiteral("set ePort %1").arg(port),
            "tick cbStartPump1", "click bOpenPort"};
}

// Connects a fake middleware once the program listens; false when the program ended first.
bool connectWhileRunning(TTessalyProcess& program, TFakeClient& middleware, quint16 port) {
    // Polls every attempt until the program listens or has exited, for up to 10 s.
    return waitUntil([&] { return !program.isRunning() || middleware.connectTo(port); }, 10s) &&
           middleware.isConnected();
}

// A peer that sends bytes to a port as fast as it takes them, from a thread of its own,
// until it is destroyed: it needs no event loop, so the test may block meanwhile.
class TRawFlood {
public:
    // Members are initialised in declaration order. fStop and fSent come before fThread, so both
    // are set before run() starts on the new thread.
    explicit TRawFlood(quint16 port) : fThread([this, port] { run(port); }) {}
    qint64 sent() const { return fSent; }
    ~TRawFlood() {
        // The loop checks fStop between sends. The 100 ms send timeout bounds how long join()
        // waits.
        fStop = true;
        fThread.join();
    }

private:
    void run(quint16 port) {
        // One mebibyte filled with a fixed pattern of bytes, sent again and again.
        QByteArray noise(1 << 20, Qt::Uninitialized);
        for (qsizetype i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919) >> 3);
        const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            // A send blocked on a full buffer gives up after 100 ms, so the stop flag is checked
            // even while the program is not reading.
            const timeval wait{0, 100000};
            ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
            while (!fStop) {
                // MSG_NOSIGNAL makes a closed peer show up as an error instead of a SIGPIPE that
                // would kill the test process.
                const ssize_t sent = ::send(socket, noise.constData(), size_t(noise.size()), MSG_NOSIGNAL);
                if (sent > 0) fSent += sent;
                // A timeout only means the buffer is full; any other error, such as a reset, ends
                // the flood.
                if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
            }
        }
        ::close(socket);
    }

    std::atomic<bool> fStop = false;
    // Atomic because sent() is read from the test's thread while run() adds to it.
    std::atomic<qint64> fSent = 0;
    std::thread fThread;
};

}  // namespace

TEST(LabRun, APortAlreadyInUseEndsAHeadlessRunWithStatusOne) {
    // The squatter holds the port first, so the pump cannot open it.
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::Any, 0));
    const TTessalyProcess::TResult run =
        TTessalyProcess::run(QStringList{"--headless"} + doActions(pumpOn(squatter.serverPort()) << "quit"));
    // A port that cannot be opened is a run error, status 1, unlike an unknown control, which
    // gives status 2.
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("error: ")) << run.err.toStdString();
}

TEST(LabRun, AMetExpectationPassesAndLandsInTheJUnitReport) {
    TTempWorkingFolder folder;
    const quint16 port = freeTcpPort();
    TTessalyProcess program;
    ASSERT_TRUE(program.start(QStringList{"--headless", "--junit", folder.filePath("report.xml")} +
                              doActions(pumpOn(port) << "expect BDAlarisInfusionPump TX \"<Status>Infusing\""
                                                     << "quit")));
    TFakeClient middleware;
    ASSERT_TRUE(connectWhileRunning(program, middleware, port)) << program.err().toStdString();
    middleware.send("status?");
    ASSERT_TRUE(program.finish());
    EXPECT_EQ(program.exitCode(), 0) << program.err().toStdString();
    // A met expectation writes nothing to stderr.
    EXPECT_EQ(program.err(), "");
    const QMap<QString, QString> cases = junitCases(folder.filePath("report.xml"));
    ASSERT_EQ(cases.size(), 1);
    // The test case is named after the expect action's text.
    EXPECT_EQ(cases.firstKey(), "expect BDAlarisInfusionPump TX \"<Status>Infusing\"");
    EXPECT_EQ(cases.first(), "");
}

TEST(LabRun, AnExpectationThatNeverComesFailsWithinItsWait) {
    TTempWorkingFolder folder;
    const TTessalyProcess::TResult run =
        TTessalyProcess::run({"--headless", "--junit", folder.filePath("report.xml"), "--do",
                              "expect RX nothing-ever within 300"});
    // An unmet expectation ends the run with status 1, writes a "failed:" line and records the
    // same reason in the report.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err,
              "failed: expect RX nothing-ever within 300: no RX line matched \"nothing-ever\" within "
              "300 ms\n");
    const QMap<QString, QString> cases = junitCases(folder.filePath("report.xml"));
    ASSERT_EQ(cases.size(), 1);
    EXPECT_EQ(cases.first(), "no RX line matched \"nothing-ever\" within 300 ms");
}

TEST(LabRun, ReportAndCaptureAreWholeAfterSigterm) {
    TTempWorkingFolder folder;
    const quint16 port = freeTcpPort();
    TTessalyProcess program;
    ASSERT_TRUE(program.start(QStringList{"--headless", "--junit", folder.filePath("report.xml"), "--capture",
                                          folder.filePath("capture.jsonl")} +
                              doActions(pumpOn(port) << "expect TX Infusing"
                                                     << "expect RX never within 60000")));
    TFakeClient middleware;
    ASSERT_TRUE(connectWhileRunning(program, middleware, port));
    middleware.send("status?");
    // The signal is sent only once the met case is on disk and the reply has arrived, so the
    // capture holds both lines.
    ASSERT_TRUE(waitUntil(
        [&] {
            return junitCases(folder.filePath("report.xml")).size() == 1 &&
                   middleware.received().endsWith("</Pump>\r\n");
        },
        10s));
    program.terminate();
    ASSERT_TRUE(program.finish(5s));
    // The unmet expectation turns the signalled run into a failure, status 1.
    EXPECT_EQ(program.exitCode(), 1);
    const QMap<QString, QString> cases = junitCases(folder.filePath("report.xml"));
    ASSERT_EQ(cases.size(), 2);
    EXPECT_EQ(cases.value("expect TX Infusing"), "");
    // The expectation still waiting when the run ended is written as a failure with this message
    // instead of being dropped.
    EXPECT_EQ(cases.value("expect RX never within 60000"), "the run ended before it was met");
    const QList<QJsonObject> lines = captureLines(folder.filePath("capture.jsonl"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0]["direction"], "RX");
    // The capture keeps the bytes as Base64: the RX line's bytes are the 7 bytes the middleware
    // sent.
    EXPECT_EQ(QByteArray::fromBase64(lines[0]["bytes"].toString().toLatin1()), "status?");
    EXPECT_EQ(lines[1]["panel"], "BDAlarisInfusionPump");
    EXPECT_EQ(lines[1]["peerAddress"].toString(), "127.0.0.1");
    EXPECT_GT(lines[1]["peerPort"].toInt(), 0);
    // The TX line holds exactly the bytes the middleware received, and names the panel and the
    // peer.
    EXPECT_EQ(QByteArray::fromBase64(lines[1]["bytes"].toString().toLatin1()), middleware.received());
}

TEST(LabRun, EveryTrafficLineReachesStdoutHoweverSoonTheRunEnds) {
    const struct {
        const char* name;
        bool bySignal;
    } cases[] = {{"quit right after the expectation", false}, {"SIGTERM right after the reply", true}};
    // Whether the run ends by its own quit or by a signal, both traffic lines must be flushed to
    // stdout.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const quint16 port = freeTcpPort();
        QStringList actions = pumpOn(port) << "expect TX Infusing";
        // With quit, the run ends as soon as the expectation is met, straight after the reply goes
        // out.
        if (!c.bySignal) actions << "quit";
        TTessalyProcess program;
        ASSERT_TRUE(program.start(QStringList{"--headless", "--traffic"} + doActions(actions)));
        TFakeClient middleware;
        ASSERT_TRUE(connectWhileRunning(program, middleware, port));
        middleware.send("status?");
        if (c.bySignal) {
            ASSERT_TRUE(waitUntil([&] { return middleware.received().endsWith("</Pump>\r\n"); }));
            program.terminate();
        }
        ASSERT_TRUE(program.finish(5s));
        const QStringList lines = program.out().split('\n', Qt::SkipEmptyParts);
        // Exactly one RX line and one TX line; empty parts from the trailing newline are skipped.
        ASSERT_EQ(lines.size(), 2) << program.out().toStdString();
        EXPECT_TRUE(lines[0].startsWith("RX: ") && lines[0].endsWith(" status?")) << lines[0].toStdString();
        EXPECT_TRUE(lines[1].startsWith("TX: ") && lines[1].contains("<Status>Infusing"))
            << lines[1].toStdString();
    }
}

TEST(LabRun, SigtermDuringAFloodKeepsTheReportedErrorAndFailsTheWaitingExpectation) {
    TTempWorkingFolder folder;
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::Any, 0));
    // The pump's port is taken by the squatter, so the run has already reported an error, while
    // the second panel listens on a free port.
    const quint16 axis = freeTcpPort();
    TTessalyProcess program;
    ASSERT_TRUE(program.start(QStringList{"--headless", "--junit", folder.filePath("report.xml")} +
                              doActions(pumpOn(squatter.serverPort())
                                        << "load Axis" << QStringLiteral("set Axis.ePort %1").arg(axis)
                                        << "tick Axis.cbEnabled"
                                        << "expect RX never within 60000")));
    TFakeClient listening;
    ASSERT_TRUE(connectWhileRunning(program, listening, axis));
    const TRawFlood flood(axis);
    // More than 16 MiB delivered shows the program is busy reading the flood when the signal
    // arrives.
    ASSERT_TRUE(waitUntil([&] { return flood.sent() > 16 * 1024 * 1024; }, 10s)) << "the flood is under way";
    program.terminate();
    QElapsedTimer ended;
    ended.start();
    ASSERT_TRUE(program.finish(5s));
    // The program must end within 1.5 s of the signal despite the flood.
    EXPECT_LT(ended.elapsed(), 1500) << "the program outlives a signal by a second at most";
    // The earlier port error still sets status 1; the flood and the signal do not hide it.
    EXPECT_EQ(program.exitCode(), 1) << program.err().toStdString();
    const QMap<QString, QString> cases = junitCases(folder.filePath("report.xml"));
    EXPECT_EQ(cases.value("expect RX never within 60000"), "the run ended before it was met");
}

TEST(LabRun, AFaultSetByDoResetsEverySecondReplyOfEachConnectionAndTheCaptureMarksIt) {
    TTempWorkingFolder folder;
    const quint16 port = freeTcpPort();
    QStringList actions = pumpOn(port);
    // Inserted before the final action, so the fault setting is in place before the port opens.
    actions.insert(actions.size() - 1, "set eFaultReset 2");  // before the port opens
    TTessalyProcess program;
    ASSERT_TRUE(program.start(QStringList{"--headless", "--capture", folder.filePath("capture.jsonl")} +
                              doActions(actions)));
    // The fault count restarts with each connection. On both connections the first status? is
    // answered and the second ends in a reset, leaving one reply each.
    for (int connection = 0; connection < 2; ++connection) {
        TFakeClient middleware;
        ASSERT_TRUE(connectWhileRunning(program, middleware, port));
        middleware.send("status?");
        ASSERT_TRUE(waitUntil([&] { return middleware.received().endsWith("</Pump>\r\n"); }));
        middleware.send("status?");
        ASSERT_TRUE(middleware.waitForDisconnect());
        EXPECT_TRUE(middleware.endedByReset());
        EXPECT_EQ(middleware.received().count("</Pump>"), 1);
    }
    program.terminate();
    ASSERT_TRUE(program.finish(5s));
    EXPECT_EQ(program.exitCode(), 0);
    QStringList marked;
    for (const QJsonObject& line : captureLines(folder.filePath("capture.jsonl"))) {
        if (!line.contains("fault")) continue;
        EXPECT_EQ(line["bytes"], "");
        // A fault line carries no bytes. The first nine characters of its text are dropped before
        // the rest is compared.
        marked << line["text"].toString().mid(9);
    }
    // One reset marker per connection, two in all.
    EXPECT_EQ(marked, (QStringList{"fault: reset", "fault: reset"}));
}

TEST(LabRun, TheCaptureHoldsBinaryPayloadsByteForByte) {
    TTempWorkingFolder folder;
    const quint16 gePort = freeTcpPort();
    TFakeServer cozyMiddleware;
    const quint16 cozyPort = cozyMiddleware.listen();
    TTessalyProcess program;
    ASSERT_TRUE(program.start(
        QStringList{"--headless", "--capture", folder.filePath("capture.jsonl")} +
        doActions({"load GE Carescape B650", "tick cbEnabled", QStringLiteral("set ePort %1").arg(gePort),
                   "tick cbBradi", "click bOpenPort", "load Cozy Baby", "tick CozyBaby.cbEnabled",
                   QStringLiteral("set CozyBaby.ePort %1").arg(cozyPort), "choose rbActionsItem0"})));
    // The second panel connects out to the fake server; the test waits for 151 bytes on that
    // server's first connection.
    ASSERT_TRUE(cozyMiddleware.waitForBytes(151, 0, 10s)) << program.err().toStdString();
    TFakeClient geMiddleware;
    ASSERT_TRUE(connectWhileRunning(program, geMiddleware, gePort));
    // A 16-byte request of non-text bytes, ending in 0x04, for the first panel to answer.
    QByteArray request(16, '\x8A');
    request[15] = '\x04';
    geMiddleware.send(request);
    ASSERT_TRUE(waitUntil([&] { return geMiddleware.received().endsWith("\r\n"); }));
    program.terminate();
    ASSERT_TRUE(program.finish(5s));

    QMap<QString, QByteArray> bytes;
    for (const QJsonObject& line : captureLines(folder.filePath("capture.jsonl")))
        bytes.insert(line["panel"].toString() + ' ' + line["direction"].toString(),
                     QByteArray::fromBase64(line["bytes"].toString().toLatin1()));
    // Each side's captured bytes must equal, byte for byte, what the fakes sent or received.
    EXPECT_EQ(bytes.value("CozyBaby TX"), cozyMiddleware.received(0));
    EXPECT_EQ(bytes.value("GECarescapeB650 RX"), request);
    EXPECT_EQ(bytes.value("GECarescapeB650 TX"), geMiddleware.received());
}

TEST(LabRun, TwentyPumpsAnswerEachFromItsOwnPanel) {
    QList<quint16> ports;
    QStringList actions;
    for (int i = 0; i < 20; ++i) {
        // The first panel keeps the bare name and later panels are numbered from 2: i = 1 gives
        // suffix 2, and i = 19 gives suffix 20.
        const QString panel = i == 0 ? QStringLiteral("BDAlarisInfusionPump")
                                     : QStringLiteral("BDAlarisInfusionPump%1").arg(i + 1);
        ports << freeTcpPort();
        actions << "load BD Alaris Infusion Pump"
                << "tick " + panel + ".cbEnabled"
                << QStringLiteral("set %1.ePort %2").arg(panel).arg(ports.last())
                << "tick " + panel + ".cbStartPump1"
                << QStringLiteral("set %1.eDrugName1 Drug%2").arg(panel).arg(i);
        // Every other pump in alarm, its text typed into the list's own field.
        if (i % 2)
            actions << "set " + panel + ".cbState1 Alarm"
                    << QStringLiteral("set %1.cbAlarm1 Kink%2").arg(panel).arg(i);
        actions << "click " + panel + ".bOpenPort";
    }
    TTessalyProcess program;
    ASSERT_TRUE(program.start(QStringList{"--headless"} + doActions(actions)));
    std::vector<std::unique_ptr<TFakeClient>> middlewares;
    for (const quint16 port : ports) {
        middlewares.push_back(std::make_unique<TFakeClient>());
        ASSERT_TRUE(connectWhileRunning(program, *middlewares.back(), port)) << program.err().toStdString();
    }
    // All twenty requests are sent before any reply is awaited, so the panels answer at the same
    // time.
    for (const auto& middleware : middlewares) middleware->send("status?");
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(waitUntil([&] { return middlewares[i]->received().endsWith("</Pump>\r\n"); }, 10s)) << i;
        // Each reply must carry its own panel's drug name, so no panel answers with another
        // panel's settings.
        EXPECT_TRUE(middlewares[i]->received().contains(QStringLiteral("name=\"Drug%1\"").arg(i).toLatin1()))
            << middlewares[i]->received().toStdString();
        const QString alarm =
            i % 2 ? QStringLiteral("alarm=\"Kink%1\"").arg(i) : QStringLiteral("alarm=\"None\"");
        EXPECT_TRUE(middlewares[i]->received().contains(alarm.toLatin1()))
            << middlewares[i]->received().toStdString();
    }
    program.terminate();
    EXPECT_TRUE(program.finish(5s));
}

TEST(LabRun, ABareNameThatSeveralPanelsHaveNamesTheCandidates) {
    const TTessalyProcess::TResult run = TTessalyProcess::run(
        {"--headless", "--do", "load BD Alaris Infusion Pump", "--do", "load BD Alaris Infusion Pump", "--do",
         "dump BDAlarisInfusionPump2.lInstrumentName", "--do", "set ePort 1"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out,
              "BDAlarisInfusionPump2.lInstrumentName: BD Alaris Infusion Pump  (BDAlarisInfusionPump2)\n");
    EXPECT_EQ(run.err,
              "error: unknown control ePort: several panels have it, name the panel: "
              "BDAlarisInfusionPump.ePort, BDAlarisInfusionPump2.ePort\n");
}

// The program's control API, started as a lab starts it: by default with the token it
// makes, read from the file it names on stderr.
class ControlApi : public ::testing::Test {
protected:
    // The runtime directory points into the temporary folder, so the token file the program makes
    // lands there (checked below).
    ControlApi() { program.setEnvironment("XDG_RUNTIME_DIR", folder.filePath("run")); }

    void startProgram(const QStringList& extra = {}) {
        port = freeTcpPort();
        ASSERT_TRUE(program.start(QStringList{"--headless", "--control", QString::number(port)} + extra));
        // When the test gives a token option, the program makes no token file, so nothing is read
        // from stderr.
        const bool ownToken = extra.contains("--control-token") || extra.contains("--control-token-file") ||
                              extra.contains("--control-no-token");
        if (!ownToken) {
            ASSERT_TRUE(
                waitUntil([&] { return !program.isRunning() || program.err().contains("token in "); }, 10s))
                << program.err().toStdString();
            // Takes the rest of the stderr line after "token in " as the token file's path.
            const QString said = program.err().section("token in ", 1).section('\n', 0, 0);
            tokenFile = said;
            QFile file(said);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << said.toStdString();
            token = file.readAll().trimmed();
        }
        // Any status, even 401, shows the API is answering; 0 means not yet.
        ASSERT_TRUE(waitUntil(
            [&] { return !program.isRunning() || ask(port, "GET", "/controls", {}, token).status; }, 10s))
            << program.err().toStdString();
    }
    // The fixture's requests carry its token.
    THttpAnswer ask(quint16 aPort, const QByteArray& method, const QByteArray& target,
                    const QByteArray& body = {}) {
        return ::ask(aPort, method, target, body, token);
    }
    THttpAnswer ask(quint16 aPort, const QByteArray& method, const QByteArray& target, const QByteArray& body,
                    const QByteArray& aToken) {
        return ::ask(aPort, method, target, body, aToken);
    }
    void TearDown() override {
        // A run that already ended needs no signal.
        if (!program.isRunning()) return;
        program.terminate();
        EXPECT_TRUE(program.finish(5s));
    }

    TTempWorkingFolder folder;
    TTessalyProcess program;
    quint16 port = 0;
    QByteArray token;
    QString tokenFile;
};

TEST_F(ControlApi, StartAndStopAPumpAtItsOwnAddress) {
    startProgram();
    const quint16 pumpPort = freeTcpPort();
    THttpAnswer answer = ask(port, "POST", "/actions",
                             QStringLiteral("load BD Alaris Infusion Pump\nset ePort %1\n"
                                            "set eLocalAddress 127.0.0.6\nstart BDAlarisInfusionPump\n"
                                            "dump lConnection")
                                 .arg(pumpPort)
                                 .toUtf8());
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(
        answer.body["output"].toArray(),
        QJsonArray{QStringLiteral("lConnection: Listening on 127.0.0.6:%1 \u00b7 0 clients").arg(pumpPort)});
    TFakeClient middleware;
    ASSERT_TRUE(middleware.connectTo(pumpPort, QStringLiteral("127.0.0.6")));
    EXPECT_TRUE(middleware.askLine("status?").startsWith("<?xml"));

    answer = ask(port, "POST", "/actions", "stop BDAlarisInfusionPump\ndump lConnection");
    ASSERT_EQ(answer.status, 200);
    EXPECT_TRUE(answer.body["output"].toArray().at(0).toString().startsWith("lConnection: Not listening"))
        << answer.body["output"].toArray().at(0).toString().toStdString();
}

TEST_F(ControlApi, DrivesThePanelsAndReadsTheTrafficBack) {
    startProgram({"--junit", folder.filePath("report.xml")});
    const quint16 pumpPort = freeTcpPort();
    THttpAnswer answer =
        ask(port, "POST", "/actions", (pumpOn(pumpPort) << "dump ePort").join('\n').toUtf8());
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body["output"].toArray(), QJsonArray{QStringLiteral("ePort: %1").arg(pumpPort)});
    // One result per action: the five of pumpOn plus the dump.
    EXPECT_EQ(answer.body["results"].toArray().size(), 6);
    EXPECT_TRUE(answer.body["ok"].toBool());

    TFakeClient middleware;
    ASSERT_TRUE(middleware.connectTo(pumpPort));
    middleware.send("status?");
    // The same endpoint also takes a JSON object with an actions array, besides one action per
    // line of plain text.
    answer = ask(port, "POST", "/actions", R"({"actions": ["expect TX Infusing within 3000"]})");
    EXPECT_EQ(answer.status, 200);
    EXPECT_TRUE(answer.body["ok"].toBool());

    ASSERT_TRUE(waitUntil([&] { return middleware.received().endsWith("</Pump>\r\n"); }));
    // The request is numbered 1, so since=1 returns only the reply, numbered 2, with its bytes.
    answer = ask(port, "GET", "/traffic?since=1");
    ASSERT_EQ(answer.status, 200);
    const QJsonArray events = answer.body["events"].toArray();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].toObject()["sequence"].toInt(), 2);
    EXPECT_EQ(QByteArray::fromBase64(events[0].toObject()["bytes"].toString().toLatin1()),
              middleware.received());

    answer = ask(port, "GET", "/controls");
    EXPECT_TRUE(answer.body["controls"].toArray().contains(QJsonObject{
        {"name", "BDAlarisInfusionPump.ePort"}, {"kind", "edit"}, {"value", QString::number(pumpPort)}}));

    answer = ask(port, "POST", "/actions", "click bNowhere");
    // A batch with a failing action answers 400 and lists the error lines.
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.body["errors"].toArray(), QJsonArray{"error: unknown control bNowhere"});

    EXPECT_EQ(ask(port, "POST", "/quit").status, 200);
    ASSERT_TRUE(program.finish(5s));
    EXPECT_EQ(program.exitCode(), 0);
    const QMap<QString, QString> cases = junitCases(folder.filePath("report.xml"));
    ASSERT_EQ(cases.size(), 1);
    EXPECT_EQ(cases.first(), "");
}

TEST_F(ControlApi, AnUnmetExpectationIsAnsweredAndEndsTheRunWithStatusOneLater) {
    startProgram({"--junit", folder.filePath("report.xml")});
    const THttpAnswer answer = ask(port, "POST", "/actions", "expect RX never within 100");
    // An unmet expectation is still answered with 200, with ok false and the failure line; the run
    // goes on.
    EXPECT_EQ(answer.status, 200);
    EXPECT_FALSE(answer.body["ok"].toBool());
    EXPECT_EQ(answer.body["errors"].toArray(),
              QJsonArray{"failed: expect RX never within 100: no RX line matched \"never\" within 100 ms"});
    EXPECT_TRUE(program.isRunning());
    EXPECT_EQ(ask(port, "POST", "/quit").status, 200);
    ASSERT_TRUE(program.finish(5s));
    // The failure surfaces later, as status 1 when the run ends.
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_EQ(junitCases(folder.filePath("report.xml")).size(), 1);
}

// What a cluster reads: ready once the inventory's devices are up, and each pump's traffic as
// Prometheus text.
TEST_F(ControlApi, HealthzWaitsForTheInventoryAndMetricsCountEachPumpsTraffic) {
    const QString fifo = folder.filePath("ward.fifo");
    // The inventory is read from a FIFO, so the test decides when the devices arrive.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    startProgram({"--devices", fifo});
    // A probe cannot carry a Secret, so it needs no token; it learns nothing else.
    THttpAnswer health = ask(port, "GET", "/healthz", {}, {});
    // Readiness answers 503 until the inventory's devices are up, and tells nothing besides ready.
    EXPECT_EQ(health.status, 503);
    EXPECT_EQ(health.body, (QJsonObject{{"ready", false}}));

    const quint16 ports[] = {freeTcpPort(), freeTcpPort()};
    QByteArray ward = "devices:\n";
    for (int i = 0; i < 2; ++i)
        ward += QStringLiteral(
                    "  - instrument: BD Alaris Infusion Pump\n    name: Pump%1\n    port: %2\n"
                    "    tick: cbStartPump1\n    start: true\n")
                    .arg(i + 1)
                    .arg(ports[i])
                    .toUtf8();
    {
        // Closing the write end at the end of this block gives the program end of file on the
        // inventory.
        QFile pipe(fifo);
        ASSERT_TRUE(pipe.open(QIODevice::WriteOnly));
        pipe.write(ward);
    }
    ASSERT_TRUE(waitUntil([&] { return ask(port, "GET", "/healthz", {}, {}).status == 200; }, 10s))
        << program.err().toStdString();

    TFakeClient middleware;
    ASSERT_TRUE(middleware.connectTo(ports[0]));
    middleware.send("status?");
    ASSERT_TRUE(waitUntil([&] { return middleware.received().endsWith("</Pump>\r\n"); }));
    // Unlike the readiness probe, the metrics need the token.
    EXPECT_EQ(ask(port, "GET", "/metrics", {}, {}).status, 401);
    const QString pump1 = "{device=Pump1,instrument=BD Alaris Infusion Pump}";
    const QString pump2 = "{device=Pump2,instrument=BD Alaris Infusion Pump}";
    TPrometheusText text;
    THttpAnswer scraped;
    // The reply's line is counted as it is posted, just after the bytes have left.
    ASSERT_TRUE(waitUntil([&] {
        scraped = ask(port, "GET", "/metrics");
        text = TPrometheusText::parse(scraped.content);
        return text.samples.value("tessaly_device_messages_sent_total" + pump1) == 1;
    })) << scraped.content.toStdString();
    EXPECT_EQ(scraped.type, "text/plain; version=0.0.4; charset=utf-8");
    EXPECT_TRUE(text.errors.isEmpty()) << text.errors.join('\n').toStdString();
    const struct {
        const char* name;
        QString labels;
        double value;
    } expected[] = {{"tessaly_device_messages_received_total", pump1, 1},
                    {"tessaly_device_bytes_received_total", pump1, 7},
                    {"tessaly_device_bytes_sent_total", pump1, double(middleware.received().size())},
                    {"tessaly_device_connections_open", pump1, 1},
                    {"tessaly_device_errors_total", pump1, 0},
                    {"tessaly_device_messages_received_total", pump2, 0},
                    {"tessaly_device_messages_sent_total", pump2, 0},
                    {"tessaly_device_connections_open", pump2, 0},
                    {"tessaly_devices", "", 2}};
    for (const auto& each : expected)
        EXPECT_EQ(text.samples.value(each.name + each.labels, -1), each.value)
            << each.name << each.labels.toStdString();
    // Thread count, open descriptors and resident memory are checked as ranges, since their exact
    // values vary between runs.
    EXPECT_GE(text.samples.value("tessaly_threads"), 2);
    EXPECT_LE(text.samples.value("tessaly_threads"), 16);
    EXPECT_GE(text.samples.value("process_open_fds"), 5);
    EXPECT_GT(text.samples.value("process_resident_memory_bytes"), 10e6);
}

TEST_F(ControlApi, EveryRequestNeedsTheToken) {
    // The token is set before the start, so the readiness poll already carries it.
    token = "s3cret-token";
    startProgram({"--control-token", token});
    EXPECT_EQ(ask(port, "GET", "/controls", {}, token).status, 200);
    // A token that differs in its last character is refused with 401 and an error body.
    const THttpAnswer wrong = ask(port, "GET", "/controls", {}, "s3cret-tokem");
    EXPECT_EQ(wrong.status, 401);
    EXPECT_EQ(wrong.body["error"], "unauthorized");
    EXPECT_EQ(ask(port, "POST", "/quit", {}, {}).status, 401);
    // The given token is never echoed to stderr.
    EXPECT_FALSE(program.err().contains(token));
}

TEST_F(ControlApi, ByDefaultTheTokenIsMadeAndKeptInAFileOnlyTheUserCanRead) {
    startProgram();
    // The token the program makes is 64 characters long.
    EXPECT_EQ(token.size(), 64);
    EXPECT_EQ(tokenFile, folder.filePath(QStringLiteral("run/tessaly/control-%1.token").arg(port)));
    EXPECT_TRUE(program.err().startsWith(
        QStringLiteral("control API on 127.0.0.1:%1; token in %2\n").arg(port).arg(tokenFile)));
    // The 0x7777 mask keeps only the permission bits: the file is readable and writable by its
    // owner alone.
    EXPECT_EQ(QFileInfo(tokenFile).permissions() & 0x7777,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    // The directory holding the file is open to its owner alone as well.
    EXPECT_EQ(QFileInfo(folder.filePath("run/tessaly")).permissions() & 0x7777,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser |
                  QFile::ExeUser);
    EXPECT_EQ(ask(port, "GET", "/controls", {}, {}).status, 401);
    EXPECT_EQ(ask(port, "GET", "/controls", {}, token + "x").status, 401);
    EXPECT_EQ(ask(port, "GET", "/controls").status, 200);
    EXPECT_EQ(ask(port, "POST", "/quit").status, 200);
    ASSERT_TRUE(program.finish(5s));
    EXPECT_EQ(program.exitCode(), 0);
    // The token file is removed when the run ends.
    EXPECT_FALSE(QFile::exists(tokenFile));
}

TEST_F(ControlApi, ATokenFileGivesTheToken) {
    QFile file(folder.filePath("secret"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The token is the file's first line with the surrounding spaces trimmed; later lines are not
    // part of it.
    file.write("  f1le-t0ken \nnext line\n");
    file.close();
    token = "f1le-t0ken";
    startProgram({"--control-token-file", file.fileName()});
    EXPECT_EQ(ask(port, "GET", "/controls").status, 200);
    EXPECT_EQ(ask(port, "GET", "/controls", {}, "next line").status, 401);
    EXPECT_FALSE(program.err().contains("token in"));
}

TEST_F(ControlApi, WithoutATokenOnLoopbackItServesAndWarns) {
    startProgram({"--control-no-token"});
    EXPECT_EQ(ask(port, "GET", "/controls", {}, {}).status, 200);
    // The test waits until the warning line is complete before comparing all of stderr.
    ASSERT_TRUE(waitUntil([&] { return program.err().endsWith('\n'); }, 5s));
    EXPECT_EQ(
        program.err(),
        QStringLiteral("warning: the control API on 127.0.0.1:%1 has no token: any local user and any web "
                       "page can drive this run\n")
            .arg(port));
}

// A web page in the tester's browser, by a rebound name or from its own origin,
// is turned away before its action runs, with a token and without.
TEST_F(ControlApi, AForeignHostOrOriginIsRefusedAndItsActionDoesNotRun) {
    for (const bool withToken : {true, false}) {
        SCOPED_TRACE(withToken ? "with a token" : "without a token");
        if (withToken) {
            startProgram();
        } else {
            // With no token the fixture's requests carry no Authorization header, and the round
            // after a token round starts clean.
            token.clear();
            startProgram({"--control-no-token"});
        }
        const QByteArray self = "127.0.0.1:" + QByteArray::number(port);
        const QByteArray authorization = withToken ? "Authorization: Bearer " + token + "\r\n" : QByteArray();
        const auto post = [&](const QByteArray& headers) {
            // Nine bytes, matching the Content-Length below; if it ran, it would load a panel.
            const QByteArray body = "load Axis";
            return askRaw(port, "POST /actions HTTP/1.1\r\n" + headers + authorization +
                                    "Content-Type: text/plain\r\nContent-Length: 9\r\n\r\n" + body);
        };
        const struct {
            QByteArray headers;
            int status;
        } cases[] = {
            {"Host: attacker.example:" + QByteArray::number(port) + "\r\n", 421},
            {"Host: attacker.example\r\n", 421},
            {"Host: 127.0.0.2:" + QByteArray::number(port) + "\r\n", 421},
            {"Host: " + self + "\r\nOrigin: http://attacker.example\r\n", 403},
            {"Host: " + self + "\r\nOrigin: null\r\n", 403},
            {"Host: localhost:" + QByteArray::number(port) + "\r\nOrigin: http://" + self + "\r\n", 403},
            {"Host: " + self + "\r\nSec-Fetch-Site: cross-site\r\n", 403},
        };
        for (const auto& c : cases) EXPECT_EQ(post(c.headers).status, c.status) << c.headers.toStdString();
        // An empty device list shows that none of the refused loads ran.
        const THttpAnswer devices = ask(port, "GET", "/devices");
        ASSERT_EQ(devices.status, 200);
        EXPECT_TRUE(devices.body["devices"].toArray().isEmpty()) << "a refused action ran";

        // A matching Host and Origin is accepted under either loopback name.
        for (const QByteArray& host : {self, "localhost:" + QByteArray::number(port)})
            EXPECT_EQ(post("Host: " + host + "\r\nOrigin: http://" + host + "\r\n").status, 200)
                << host.toStdString();
        // The round ends its program here, so the next round's start gets a fresh one.
        program.terminate();
        ASSERT_TRUE(program.finish(5s));
    }
}

TEST_F(ControlApi, ListensOnLoopbackOnly) {
    startProgram({"--control-no-token"});
    QHostAddress outside;
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback()) outside = address;
    if (outside.isNull()) GTEST_SKIP() << "no address beside loopback";
    // Status 0: no connection at all on the outside address, while loopback answers 200.
    EXPECT_EQ(askRaw(port, "GET /controls HTTP/1.1\r\n\r\n", outside.toString()).status, 0);
    EXPECT_EQ(askRaw(port, "GET /controls HTTP/1.1\r\n\r\n").status, 200);
}

TEST_F(ControlApi, MalformedRequestsGetAnErrorAndLeaveItAnswering) {
    startProgram({"--control-no-token"});
    // Two mebibytes: too large for a body (413) and for a header (431).
    const QByteArray huge(2 * 1024 * 1024, 'x');
    const struct {
        QByteArray request;
        int status;
    } cases[] = {
        {"POST /actions HTTP/1.1\r\nContent-Length: 9\r\n\r\n{\"actions", 400},
        {"POST /actions HTTP/1.1\r\nContent-Length: 8\r\n\r\n[1, 2, 3", 400},
        {"POST /actions HTTP/1.1\r\nContent-Length: 4\r\n\r\njump", 400},
        {"POST /actions HTTP/1.1\r\nContent-Length: " + QByteArray::number(huge.size()) + "\r\n\r\n" + huge,
         413},
        {"GET /controls HTTP/1.1\r\nX: " + huge + "\r\n\r\n", 431},
        {"GET /nowhere HTTP/1.1\r\n\r\n", 404},
        {"DELETE /quit HTTP/1.1\r\n\r\n", 405},
        {"GET /traffic?since=abc HTTP/1.1\r\n\r\n", 400},
        {"POST /actions HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 501},
        {"BREW\r\n\r\n", 400},
    };
    // A hundred rounds of these requests must leave the server answering and the program running.
    for (int round = 0; round < 100; ++round)
        for (const auto& c : cases)
            ASSERT_EQ(askRaw(port, c.request).status, c.status) << c.request.left(60).toStdString();
    EXPECT_EQ(ask(port, "GET", "/controls").status, 200);
    EXPECT_TRUE(program.isRunning());
}

// A Recorder whose target never reads, with the client still pushing: each way out
// ends within a second, with the status of a run where nothing went wrong.
TEST_F(ControlApi, ARecorderWhoseTargetNeverReadsHoldsNoWayOut) {
    for (const QString way : {"stop", "quit", "POST /quit", "SIGTERM"}) {
        SCOPED_TRACE(way.toStdString());
        startProgram({"--control-no-token"});
        // The target is bound to an ephemeral loopback port and listens, but never accepts or
        // reads; getsockname then gives the port it got.
        const int target = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ASSERT_EQ(::bind(target, reinterpret_cast<sockaddr*>(&address), length), 0);
        ASSERT_EQ(::listen(target, 4), 0);
        ASSERT_EQ(::getsockname(target, reinterpret_cast<sockaddr*>(&address), &length), 0);
        const quint16 recorder = freeTcpPort();
        ASSERT_EQ(ask(port, "POST", "/actions",
                      QStringLiteral("load Recorder\nset eTargetPort %1\nset ePort %2\nstart Recorder")
                          .arg(ntohs(address.sin_port))
                          .arg(recorder)
                          .toUtf8())
                      .status,
                  200);
        const int client = ::socket(AF_INET, SOCK_STREAM, 0);
        address.sin_port = htons(recorder);
        ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // The pusher sends up to 64 MiB through the recorder and stops when a send fails.
        std::thread pusher([client] {
            const QByteArray chunk(1024 * 1024, 'x');
            for (int i = 0; i < 64; ++i)
                if (::send(client, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL) <= 0) return;
        });
        // One second lets the buffers between client, recorder and target fill, so the recorder is
        // stuck writing.
        std::this_thread::sleep_for(1s);

        QElapsedTimer clock;
        clock.start();
        if (way == "stop") {
            EXPECT_EQ(ask(port, "POST", "/actions", "stop Recorder").status, 200);
            EXPECT_LT(clock.elapsed(), 1000);
            ask(port, "POST", "/quit");
        } else if (way == "quit") {
            ask(port, "POST", "/actions", "quit");
        } else if (way == "POST /quit") {
            ask(port, "POST", "/quit");
        } else {
            program.terminate();
        }
        // The stop case quits afterwards and gets 5 s; each other way out must end the run within
        // a second.
        EXPECT_TRUE(program.finish(way == "stop" ? 5s : 1s));
        EXPECT_TRUE(program.exitedNormally());
        EXPECT_EQ(program.exitCode(), 0) << program.err().toStdString();
        ::shutdown(client, SHUT_RDWR);
        pusher.join();
        ::close(client);
        ::close(target);
        // A round that failed to end its program terminates it, so the next round can start.
        if (program.isRunning()) {
            program.terminate();
            program.finish(5s);
        }
    }
}

// README's readiness loop polls the API while a wrong action ends the run at once.
TEST(LabRun, AnEarlyErrorWhileTheControlApiIsPolledEndsWithStatusTwoAndNothingElse) {
    // Ten rounds, since the race between the poller and the early exit may not show on every run.
    for (int round = 0; round < 10; ++round) {
        const quint16 port = freeTcpPort();
        std::atomic<bool> done{false};
        std::thread poller([&] {
            while (!done) {
                askRaw(port, "GET /controls HTTP/1.1\r\n\r\n");
                std::this_thread::sleep_for(2ms);
            }
        });
        const TTessalyProcess::TResult run = TTessalyProcess::run(
            {"--headless", "--control", QString::number(port), "--control-no-token", "--do", "click NoSuch"});
        done = true;
        poller.join();
        EXPECT_EQ(run.exitCode, 2) << round;
        // Stderr ends with exactly the no-token warning and then the error; nothing from the
        // poller's requests comes after them.
        EXPECT_TRUE(
            run.err.endsWith("has no token: any local user and any web page can drive this run\n"
                             "error: unknown control NoSuch\n"))
            << run.err.toStdString();
    }
}

TEST(CommandLine, HelpListsTheReadmeTablesAndVersionTheBuild) {
    const TTessalyProcess::TResult version = TTessalyProcess::run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith("tessaly " TESSALY_VERSION "\nCopyright 2026 The Tessaly Authors\n"))
        << version.out.toStdString();
    EXPECT_TRUE(version.out.contains("Apache License, Version 2.0"));

    const TTessalyProcess::TResult help = TTessalyProcess::run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    QFile readme(QStringLiteral(TESSALY_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    QStringList readmeRows;
    for (const QString& line : QString::fromUtf8(readme.readAll()).split('\n'))
        if (line.startsWith("| `")) readmeRows << line;
    // The README has the tables; exit status, files and the rest are the manual page's own.
    QStringList helpRows;
    const QStringList lines = help.out.split('\n');
    bool table = false;
    // A line that is not indented and ends in ':' is a heading and switches table mode on for
    // three headings only. In a table, a two-space line followed by a six-space line becomes a
    // row: "  --x" and "      Does y" give "| `--x` | Does y |".
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (!lines[i].startsWith(' ') && lines[i].endsWith(':'))
            table = QStringList{"Arguments:", "Options:", "Actions:"}.contains(lines[i]);
        if (table && lines[i].startsWith("  ") && lines[i + 1].startsWith("      "))
            helpRows << "| `" + lines[i].mid(2) + "` | " + lines[i + 1].mid(6) + " |";
    }
    // Both lists of rows must match one for one, in order.
    EXPECT_EQ(helpRows, readmeRows);
    for (const char* section :
         {"Usage: ", "\nExit status:\n", "\nFiles:\n", "\nEnvironment:\n", "\nExamples:\n"})
        EXPECT_TRUE(help.out.contains(section)) << section;
}

TEST(CommandLine, HelpAndVersionWinAndAUsageErrorPointsToHelp) {
    const QString tryHelp = "Try 'tessaly --help' for more information.\n";
    const struct {
        QStringList arguments;
        int exitCode;
        const char* outStart;
        QString err;
    } cases[] = {
        {{"--help", "--bogus"}, 0, "Usage: tessaly ", ""},
        {{"--control", "0", "-h"}, 0, "Usage: tessaly ", ""},
        {{"ge", "--version", "--headless=yes"}, 0, "tessaly " TESSALY_VERSION "\n", ""},
        {{"--bogus", "--headless"}, 2, "", "error: unknown option --bogus\n" + tryHelp},
        {{"--headless", "--do"}, 2, "", "error: --do needs a value\n" + tryHelp},
        // Off loopback the token must be one the user gives.
        {{"--headless", "--control", "8765", "--control-address", "0.0.0.0"},
         2,
         "",
         "error: the control API on 0.0.0.0 needs a token: give --control-token-file FILE (or "
         "--control-token "
         "TOKEN)\n" +
             tryHelp},
        {{"--headless", "--control", "8765", "--control-address", "0.0.0.0", "--control-no-token"},
         2,
         "",
         "error: --control-no-token needs a loopback address; 0.0.0.0 is reachable from other machines\n" +
             tryHelp},
        {{"--headless", "--control", "8765", "--control-no-token", "--control-token", "t"},
         2,
         "",
         "error: --control-no-token excludes --control-token and --control-token-file\n" + tryHelp},
    };
    for (const auto& c : cases) {
        const TTessalyProcess::TResult run = TTessalyProcess::run(c.arguments);
        const std::string name = c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.exitCode, c.exitCode) << name;
        // A usage error writes nothing to stdout, exits 2 and ends its stderr with the hint to try
        // --help.
        EXPECT_TRUE(c.exitCode == 2 ? run.out.isEmpty() : run.out.startsWith(c.outStart)) << name;
        EXPECT_EQ(run.err, c.err) << name;
    }
}

TEST(LabRun, HeadlessStderrCarriesNoPlatformNoise) {
    const TTessalyProcess::TResult run =
        TTessalyProcess::run({"--headless", "--do", "load BD Alaris Infusion Pump", "--do", "quit"});
    EXPECT_EQ(run.exitCode, 0);
    // A plain headless load and quit writes nothing at all to stderr, not even the platform's own
    // messages.
    EXPECT_EQ(run.err, "");
}
