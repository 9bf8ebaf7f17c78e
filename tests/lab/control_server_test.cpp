/*
 * Exercises the HTTP control API, first with a TControlServer in this process on a bare main form,
 * then with the real program started headless under a lowered descriptor limit. Small helpers
 * build bearer-token GET requests and read the status, the body checked against its
 * Content-Length, and the JSON of a raw reply. Requests that need the UI thread are sent from a
 * helper thread while this thread runs the event loop.
 */
#include "lab/control_server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>

#include <future>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "core/message_notification.h"
#include "core/string_utils.h"
#include "cpu_time.h"
#include "descriptor_squeeze.h"
#include "fake_client.h"
#include "lab/capture_writer.h"
#include "lab/traffic_journal.h"
#include "platform/app_context.h"
#include "raw_client.h"
#include "recording_dialogs.h"
#include "temp_folder.h"
#include "tessaly_process.h"
#include "wait_until.h"
#include "window/main_form.h"
#include "window/traffic_view.h"
#include "window/widget_dialogs.h"

// The control API under hostile and heavy clients: slow heads, bursts, huge
// traffic, slow readers and no descriptor left.
namespace {

const QByteArray kToken = "t0ken";

QByteArray get(const QByteArray& target, const QByteArray& token = kToken) {
    // The blank line ends the head, and no body follows.
    return "GET " + target + " HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer " + token + "\r\n\r\n";
}

int statusOf(const QByteArray& reply) {
    // Returns 0 for anything not starting with an HTTP/1.1 status line, such as an empty read from
    // a dropped connection. A count under 0 therefore means no answer.
    return reply.startsWith("HTTP/1.1 ") ? reply.mid(9, 3).toInt() : 0;
}

// The body, or empty when the Content-Length does not match what came.
QByteArray bodyOf(const QByteArray& reply) {
    // Uses the first head only. With "Content-Length: 5" and exactly five bytes after the blank
    // line, those bytes come back; a shorter or longer read gives empty, as does a Content-Length
    // found only past the head.
    const qsizetype headEnd = reply.indexOf("\r\n\r\n");
    const qsizetype lengthAt = reply.indexOf("Content-Length: ");
    if (headEnd < 0 || lengthAt < 0 || lengthAt > headEnd) return {};
    const qsizetype length =
        reply.mid(lengthAt + 16, reply.indexOf("\r\n", lengthAt) - lengthAt - 16).toLongLong();
    const QByteArray body = reply.mid(headEnd + 4);
    return body.size() == length ? body : QByteArray();
}

QJsonObject jsonOf(const QByteArray& reply) {
    // An empty or mismatched body parses to an empty object, so later value checks fail instead of
    // crashing.
    return QJsonDocument::fromJson(bodyOf(reply)).object();
}

// The server in this process, on a bare window; its connections have a thread of
// their own, so a blocking client here only holds up what needs the UI thread.
class ControlServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        TAppContext::setExecutablePath("/opt/tessaly/tessaly");
        // Settings go into the temporary folder, so user settings are untouched.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.filePath("settings"));
        form = std::make_unique<TMainForm>(
            [](const QString&, QWidget*, QObject*) -> TInstrumentFrame* { return nullptr; });
        server = std::make_unique<TControlServer>(*form, journal, kToken);
        // Port 0 lets the system pick; an empty string means listen succeeded.
        ASSERT_EQ(server->listen(QHostAddress::LocalHost, 0), "");
        port = server->port();
    }
    void TearDown() override {
        // The server goes first because it was built on the form.
        server.reset();
        form.reset();
    }

    // A request answered with the UI thread's help, sent from another thread while this one runs the loop.
    TRawClient::TReceived askWhileServing(const QByteArray& request) {
        // The client runs on its own thread. This thread spins the loop for up to ten seconds,
        // beyond the client's own five-second read.
        auto answer = std::async(std::launch::async, [this, request] {
            TRawClient client(port);
            client.send(request);
            return client.receive(5000);
        });
        EXPECT_TRUE(waitUntil([&] { return answer.wait_for(0s) == std::future_status::ready; }, 10s));
        return answer.get();
    }

    void addTraffic(int count, qsizetype size) {
        for (int i = 0; i < count; ++i) {
            TTrafficOrigin origin;
            origin.panel = "BDAlarisInfusionPump";
            // The bytes are size copies of one letter, cycling a to z. The text is a time stamp
            // plus those bytes, and each entry is added as received.
            origin.bytes = QByteArray(size, char('a' + i % 26));
            journal.add(TMessageNotification("14.05.33 " + QString::fromLatin1(origin.bytes), true, origin));
        }
    }

    TTempWorkingFolder folder;
    TTrafficJournal journal;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TControlServer> server;
    quint16 port = 0;
};

TEST_F(ControlServerTest, SlowHeadsNeverLockOutARequestWithTheTokenAndEachHearsWhyItEnded) {
    // More than the slots, one byte each and then nothing, as a hostile client holds them.
    const int slowCount = server->slotCount() + 44;
    std::vector<std::unique_ptr<TRawClient>> slow;
    for (int i = 0; i < slowCount; ++i) {
        // Each slow client sends one byte of a head and then nothing.
        slow.push_back(std::make_unique<TRawClient>(port));
        ASSERT_TRUE(slow.back()->send("G")) << i;
    }
    QElapsedTimer timer;
    timer.start();
    // The honest request must be answered within a second while every slot is held.
    TRawClient honest(port);
    honest.send(get("/traffic?since=0"));
    const TRawClient::TReceived reply = honest.receive(5000);
    EXPECT_EQ(statusOf(reply.bytes), 200);
    EXPECT_LT(timer.elapsed(), 1000);

    // Made room for a newcomer (503) or out of time for its head (408): never a silent close.
    std::map<int, int> statuses;
    for (auto& client : slow) {
        // Every slow client must be closed with a status; a 0 in the map would mean a silent
        // close.
        const TRawClient::TReceived ended = client->receive(5000);
        EXPECT_TRUE(ended.closed);
        ++statuses[statusOf(ended.bytes)];
    }
    EXPECT_EQ(statuses[503] + statuses[408], slowCount) << statuses[0] << " without an answer";
    EXPECT_GT(statuses[503], 0);
}

TEST_F(ControlServerTest, AnOpenMessageBoxHoldsUpNothingAndAnActionAnswersIt) {
    // Real widget dialogs are installed so a message box truly opens. The guard puts the recording
    // dialogs back even when an assertion returns early.
    TDialogs::install(std::make_unique<TWidgetDialogs>());
    const auto restore = qScopeGuard([] { TDialogs::install(std::make_unique<TRecordingDialogs>()); });
    form->show();
    // Posts newline-separated actions with their Content-Length and returns the parsed answer.
    const auto post = [this](const QByteArray& body) {
        return jsonOf(askWhileServing("POST /actions HTTP/1.1\r\nAuthorization: Bearer " + kToken +
                                      "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" +
                                      body)
                          .bytes);
    };
    // Nothing picked: Load opens its box, and the request still answers, telling of it.
    QJsonObject answer = post("click bLoadInstrument");
    EXPECT_TRUE(answer.value("ok").toBool());
    EXPECT_EQ(answer.value("boxes").toArray(), QJsonArray{"Select an instrument"});
    // A different request still answers while the box stays open.
    EXPECT_EQ(statusOf(askWhileServing(get("/controls")).bytes), 200);

    // With the box open, the save dialog takes a path queued before it, or one given while it waits.
    QTemporaryDir files;
    const QString queued = files.filePath("queued.txt"), late = files.filePath("late.txt");
    answer = post(("file " + queued + "\nclick bSaveTraffic").toUtf8());
    EXPECT_TRUE(answer.value("ok").toBool()) << QJsonDocument(answer).toJson().toStdString();
    EXPECT_TRUE(QFile::exists(queued));
    // With no path queued, the save dialog waits without blocking the request; the next file
    // action then supplies the path.
    answer = post("click bSaveTraffic");
    EXPECT_TRUE(answer.value("ok").toBool()) << "the open dialog holds up nothing";
    EXPECT_FALSE(QFile::exists(late));
    answer = post(("file " + late).toUtf8());
    EXPECT_TRUE(answer.value("ok").toBool());
    EXPECT_TRUE(QFile::exists(late));

    // The open box has no button captioned Cancel.
    answer = post("dismiss Cancel");
    EXPECT_FALSE(answer.value("ok").toBool());
    EXPECT_TRUE(answer.value("errors").toArray().first().toString().contains("no button Cancel"));
    // Without a caption, the box's OK.
    answer = post("dismiss");
    EXPECT_TRUE(answer.value("ok").toBool()) << QJsonDocument(answer).toJson().toStdString();
    // The box closes asynchronously, so the test waits before asking again.
    EXPECT_TRUE(waitUntil([] { return TDialogs::current().openBoxes().isEmpty(); }));
    answer = post("dismiss");
    EXPECT_FALSE(answer.value("ok").toBool());
    EXPECT_TRUE(answer.value("errors").toArray().first().toString().contains("no message box is open"));
    // With no box open, the answer carries no boxes field.
    EXPECT_FALSE(answer.contains("boxes"));
}

TEST_F(ControlServerTest, AWrongTokenIsTurnedAwayAsSoonAsTheHeadIsIn) {
    // The first head has a wrong token and the second none. Both promise a megabyte body that
    // never comes, so the 401 must arrive within the one-second read and the connection must
    // close.
    const QByteArray heads[] = {
        "POST /actions HTTP/1.1\r\nAuthorization: Bearer wrong\r\nContent-Length: 1000000\r\n\r\n",
        "POST /actions HTTP/1.1\r\nContent-Length: 1000000\r\n\r\nclick",
    };
    for (const QByteArray& head : heads) {
        TRawClient client(port);
        client.send(head);
        // The body never comes: the answer must not wait for it.
        const TRawClient::TReceived reply = client.receive(1000);
        EXPECT_EQ(statusOf(reply.bytes), 401) << head.toStdString();
        EXPECT_EQ(jsonOf(reply.bytes).value("error"), "unauthorized");
        EXPECT_TRUE(reply.closed);
    }
}

TEST_F(ControlServerTest, ControlsAfterAHundredMebibytesOfTrafficAreQuickAndSmall) {
    const QString megabyte(1024 * 1024, 'x');
    QList<TTrafficEntry> entries;
    for (int i = 0; i < 100; ++i)
        entries << TTrafficModel::entryOf("14:05:33", "Pump", true, megabyte, false);
    form->trafficView().append(entries);
    auto* edit = new QLineEdit(megabyte, form.get());
    edit->setObjectName("eBig");
    auto* memo = new QPlainTextEdit(form.get());
    memo->setObjectName("mBig");
    // Fifty lines of 40000 characters plus a newline make 50 × 40001 = 2000050 characters.
    memo->setPlainText(QString(40000, 'y').append('\n').repeated(50));

    QElapsedTimer timer;
    timer.start();
    const TRawClient::TReceived reply = askWhileServing(get("/controls"));
    // Even with this much text, the listing must come back within a second and under a mebibyte.
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_LT(reply.bytes.size(), 1024 * 1024);
    ASSERT_EQ(statusOf(reply.bytes), 200);
    std::map<QString, QString> values;
    for (const QJsonValue& control : jsonOf(reply.bytes).value("controls").toArray())
        values[control.toObject().value("name").toString()] = control.toObject().value("value").toString();
    EXPECT_EQ(values["Memo1"], "100");
    const struct {
        QString name;
        qsizetype length;
    } cut[] = {{"eBig", 1024 * 1024}, {"mBig", 50 * 40001}};
    for (const auto& c : cut) {
        const QString whole = c.name == "eBig" ? megabyte : memo->toPlainText();
        // A long value shows the printable form of its first 64 Ki characters, cut again to 64 Ki,
        // then an ellipsis and the full length.
        EXPECT_EQ(values[c.name].left(64 * 1024),
                  TStringUtils::printable(whole.left(64 * 1024)).left(64 * 1024))
            << c.name.toStdString();
        EXPECT_TRUE(values[c.name].endsWith(QStringLiteral(" \u2026 (%1 characters in all)").arg(c.length)))
            << values[c.name].right(60).toStdString();
    }
}

TEST_F(ControlServerTest, TrafficLinesOnStdoutAreCutAsThePaneShowsThem) {
    // A separate journal whose sink collects the pane line written for each event.
    TTrafficJournal journal;
    QStringList written;
    journal.setSink(
        [&](const TTrafficEvent& event) { written << QString::fromUtf8(TCaptureWriter::paneLine(event)); });
    const QString text = "14.05.33 " + QString(1024 * 1024, 'x');
    journal.add(TMessageNotification(text, true));
    journal.add(TMessageNotification("14.05.33 status?\r", true));
    ASSERT_EQ(written.size(), 2);
    // Measured on the whole text including its 9-character time stamp and space, the line must
    // hold a space and then the first 64 Ki minus 9 characters.
    EXPECT_TRUE(written[0].contains(' ' + text.left(64 * 1024 - 9)));
    EXPECT_TRUE(written[0].endsWith(QStringLiteral("x \u2026 (%1 characters in all)\n").arg(text.size())))
        << written[0].right(60).toStdString();
    EXPECT_TRUE(written[1].startsWith("RX: ")) << written[1].toStdString();
    // The line starts with the direction, and CR prints as [CR].
    EXPECT_TRUE(written[1].endsWith(" 14.05.33 status?[CR]\n")) << written[1].toStdString();
}

TEST_F(ControlServerTest, TrafficPagesAreBoundedInBytesAndCountAndChainedByNext) {
    // 300 KiB messages: a handful fill a page's bytes.
    addTraffic(20, 300 * 1024);
    QList<qint64> sequences;
    qint64 since = 0;
    int pages = 0;
    for (;; ++pages) {
        // The page count is capped so that a next that never advances fails rather than looping
        // forever.
        ASSERT_LT(pages, 30);
        TRawClient client(port);
        client.send(get("/traffic?since=" + QByteArray::number(since)));
        const QByteArray reply = client.receive(5000).bytes;
        ASSERT_EQ(statusOf(reply), 200);
        const QJsonObject page = jsonOf(reply);
        const QJsonArray events = page.value("events").toArray();
        // A page may exceed kMaxTrafficBytes only when it holds a single event.
        EXPECT_TRUE(bodyOf(reply).size() <= TControlServer::kMaxTrafficBytes || events.size() == 1);
        for (const QJsonValue& event : events) sequences << event.toObject().value("sequence").toInteger();
        // An empty page ends the chain and must echo since back as next.
        if (events.isEmpty()) {
            EXPECT_EQ(page.value("next").toInteger(), since);
            break;
        }
        since = page.value("next").toInteger();
        // next equals the last sequence returned, so pages chain with no gap or repeat.
        EXPECT_EQ(since, sequences.last());
    }
    EXPECT_GT(pages, 2);
    QList<qint64> expected;
    for (qint64 i = 1; i <= 20; ++i) expected << i;
    // Sequences start at 1 and run without gaps to 20.
    EXPECT_EQ(sequences, expected);

    // 1500 small messages test the count bound: one page from 20 holds kMaxTrafficEvents and
    // points next just past them.
    addTraffic(1500, 10);
    TRawClient client(port);
    client.send(get("/traffic?since=20"));
    const QJsonObject page = jsonOf(client.receive(5000).bytes);
    EXPECT_EQ(page.value("events").toArray().size(), TControlServer::kMaxTrafficEvents);
    EXPECT_EQ(page.value("next").toInteger(), 20 + TControlServer::kMaxTrafficEvents);
}

TEST_F(ControlServerTest, AReaderAtOneMegabyteASecondGetsTheWholePage) {
    // About 3.7 MB of JSON (the bytes whole, the text as the pane cuts it): some four seconds of reading.
    addTraffic(11, 200 * 1024);
    TRawClient client(16 * 1024);
    ASSERT_TRUE(client.connectTo(port));
    client.send(get("/traffic?since=0"));
    // The page is read slowly over several seconds. The server must send it all and close the
    // connection normally, not reset it.
    const TRawClient::TReceived reply = client.receive(15000, 1000 * 1000);
    EXPECT_TRUE(reply.closed);
    EXPECT_FALSE(reply.reset);
    EXPECT_GT(reply.bytes.size(), 3 * 1000 * 1000);
    EXPECT_EQ(jsonOf(reply.bytes).value("events").toArray().size(), 11);
}

TEST_F(ControlServerTest, WithoutADescriptorLeftEachClientGetsA503AndNothingSpins) {
    addTraffic(1, 10);
    std::vector<std::unique_ptr<TRawClient>> clients;
    // The clients are created before the squeeze and only connect once no descriptor is free.
    for (int i = 0; i < 5; ++i) clients.push_back(std::make_unique<TRawClient>());
    {
        TDescriptorSqueeze squeeze;
        ASSERT_TRUE(TDescriptorSqueeze::exhausted());
        for (auto& client : clients) {
            ASSERT_TRUE(client->connectTo(port));
            client->send(get("/traffic?since=0"));
        }
        for (auto& client : clients) {
            const TRawClient::TReceived reply = client->receive(5000);
            // Even without a descriptor to spare, each client gets a 503 with a JSON reason.
            EXPECT_EQ(statusOf(reply.bytes), 503);
            EXPECT_EQ(jsonOf(reply.bytes).value("error"), "too many connections");
        }
        const auto before = processCpuTime();
        runEventLoop(500ms);
        // Under 50 ms of CPU in half a second shows the server is not spinning on connections it
        // cannot accept.
        EXPECT_LT(processCpuTime() - before, 50ms);
    }
    // Once the squeeze ends, a new client is served normally.
    TRawClient later(port);
    later.send(get("/traffic?since=0"));
    EXPECT_EQ(statusOf(later.receive(5000).bytes), 200);
}

}  // namespace

// The real program at a 256-descriptor limit.
namespace {

// Raises the soft limit to the hard limit, so this test process can open hundreds of client
// sockets.
void raiseOwnOpenFilesLimit() {
    rlimit limit = {};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

class ControlApiUnderLoad : public ::testing::Test {
protected:
    void startProgram(const QStringList& extra = {}) {
        raiseOwnOpenFilesLimit();
        port = freeTcpPort();
        program.setOpenFilesLimit(256);
        // The program itself runs at 256 descriptors, listening on a free port with the shared
        // token.
        ASSERT_TRUE(program.start(
            QStringList{"--headless", "--control", QString::number(port), "--control-token", kToken} +
            extra));
        // Polls until any status comes back or the program has exited. If it exited, later steps
        // fail and its error output is shown here.
        ASSERT_TRUE(waitUntil(
            [&] {
                TRawClient probe(port);
                return !program.isRunning() ||
                       (probe.send(get("/traffic")) && statusOf(probe.receive(1000).bytes));
            },
            10s))
            << program.err().toStdString();
    }
    void TearDown() override {
        if (!program.isRunning()) return;
        // The program is terminated only if it is still running, and it must then finish within
        // five seconds.
        program.terminate();
        EXPECT_TRUE(program.finish(5s));
    }

    TTessalyProcess program;
    quint16 port = 0;
};

TEST_F(ControlApiUnderLoad, ABurstOfTwoHundredGetsAnAnswerOrA503Each) {
    startProgram();
    std::vector<std::unique_ptr<TRawClient>> clients;
    for (int i = 0; i < 200; ++i) {
        clients.push_back(std::make_unique<TRawClient>(port));
        clients.back()->send(get("/controls"));
    }
    std::map<int, int> statuses;
    for (auto& client : clients) ++statuses[statusOf(client->receive(5000).bytes)];
    // All 200 simultaneous clients must get 200 or 503, none dropped, and at least one must be
    // served.
    EXPECT_EQ(statuses[200] + statuses[503], 200) << statuses[0] << " without an answer";
    EXPECT_GT(statuses[200], 0);
}

TEST_F(ControlApiUnderLoad, WithEverySlotAndDescriptorTakenTheProgramIdles) {
    const quint16 pumpPort = freeTcpPort();
    startProgram({"--do", "load BD Alaris Infusion Pump", "--do", "tick cbEnabled", "--do",
                  QStringLiteral("set ePort %1").arg(pumpPort), "--do", "click bOpenPort"});
    // The scripted actions have opened the panel's port once it accepts a connection.
    ASSERT_TRUE(waitUntil([&] { return TRawClient().connectTo(pumpPort); }, 10s));

    // The pump's connections up to what the limit leaves, and more.
    std::vector<std::unique_ptr<TRawClient>> clients;
    // 300 panel connections exceed what 256 descriptors allow, so some are never accepted.
    for (int i = 0; i < 300; ++i) clients.push_back(std::make_unique<TRawClient>(pumpPort));
    // Every slot of the API held by a request whose body is on its way.
    const QByteArray waitingForBody =
        "POST /actions HTTP/1.1\r\nAuthorization: Bearer " + kToken + "\r\nContent-Length: 10\r\n\r\n";
    for (int i = 0; i < 100; ++i) {
        clients.push_back(std::make_unique<TRawClient>(port));
        clients.back()->send(waitingForBody);
    }
    runEventLoop(500ms);

    const auto before = processCpuTime(program.processId());
    // After half a second to settle, the program must use under 100 ms of CPU in two seconds.
    runEventLoop(2s);
    EXPECT_LT(processCpuTime(program.processId()) - before, 100ms);

    // Still heard: turned away in words, not in silence.
    TRawClient late(port);
    late.send(get("/traffic"));
    // A new API client is still turned away with a 503, and the program keeps running.
    EXPECT_EQ(statusOf(late.receive(5000).bytes), 503);
    EXPECT_TRUE(program.isRunning());
}

}  // namespace
