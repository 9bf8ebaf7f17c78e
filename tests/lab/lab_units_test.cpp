/*
 * Unit tests for the lab layer: HTTP request parsing, expectation parsing and matching, traffic
 * event JSON, byte-bounded line stores, the JUnit report, the capture writer, lab-run finishing,
 * control-server token, access and action checks, command-line options and metrics text. Most
 * tests build their inputs in a table of cases and check each case, so a new case only needs a new
 * row. Some tests touch shared state: the journal's static byte limit, the default event bus and
 * files in a temporary folder. The journal test restores its static limit before returning so
 * later tests see the default.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <thread>

using namespace std::chrono_literals;

#include "app/command_line.h"
#include "app/frame_factory.h"
#include "app/lab_run.h"
#include "core/event_list_model.h"
#include "core/line_cost.h"
#include "core/message_notification.h"
#include "lab/automation.h"
#include "lab/capture_writer.h"
#include "lab/control_access.h"
#include "lab/control_server.h"
#include "lab/control_token.h"
#include "lab/counting_dialogs.h"
#include "lab/expectation.h"
#include "lab/http_request.h"
#include "lab/junit_report.h"
#include "lab/metrics.h"
#include "lab/traffic_event.h"
#include "lab/traffic_journal.h"
#include "platform/errors.h"
#include "platform/event_bus.h"
#include "prometheus_text.h"
#include "recording_dialogs.h"
#include "temp_folder.h"
#include "window/device_list_model.h"
#include "window/main_form.h"
#include "window/traffic_model.h"

using TStatus = THttpRequest::TParse::TStatus;

// Each case is parsed whole first; for a complete request every strict prefix, including the empty
// one, must then report Incomplete, proving the parser never accepts a request early. The rows
// show header names are case-insensitive, a repeated equal Content-Length is accepted while
// differing ones give 400, 1048577 (one byte over 1024*1024) gives 413, chunked bodies give 501
// and HTTP/2.0 gives 505.
TEST(HttpRequest, ParsesWholeAndByteByByte) {
    // On error rows errorCode is the HTTP status the parser picks and path, query and body are
    // expected empty; on complete rows errorCode is 0.
    const struct {
        QByteArray bytes;
        TStatus status;
        int errorCode;
        QByteArray path, query, body;
    } cases[] = {
        {"GET /traffic?since=4 HTTP/1.1\r\nHost: x\r\n\r\n", TStatus::Complete, 0, "/traffic", "since=4", ""},
        {"POST /actions HTTP/1.1\r\ncontent-LENGTH: 4\r\n\r\nquit", TStatus::Complete, 0, "/actions", "",
         "quit"},
        {"POST /actions HTTP/1.0\r\nContent-Length: 4\r\nContent-Length: 4\r\n\r\nquit", TStatus::Complete, 0,
         "/actions", "", "quit"},
        {"POST /a HTTP/1.1\r\nContent-Length: 4\r\nContent-Length: 5\r\n\r\nquit!", TStatus::Error, 400, "",
         "", ""},
        {"POST /a HTTP/1.1\r\nContent-Length: -4\r\n\r\n", TStatus::Error, 400, "", "", ""},
        {"POST /a HTTP/1.1\r\nContent-Length: 1048577\r\n\r\n", TStatus::Error, 413, "", "", ""},
        {"POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", TStatus::Error, 501, "", "", ""},
        {"GET /a HTTP/2.0\r\n\r\n", TStatus::Error, 505, "", "", ""},
        {"GET a HTTP/1.1\r\n\r\n", TStatus::Error, 400, "", "", ""},
        {"GET /a HTTP/1.1\r\nno colon\r\n\r\n", TStatus::Error, 400, "", "", ""},
        {"GET /a HTTP/1.1\r\nBad Name: 1\r\n\r\n", TStatus::Error, 400, "", "", ""},
        {"GET /a HTTP/1.1\r\nX: " + QByteArray(THttpRequest::kMaxHead, 'x') + "\r\n\r\n", TStatus::Error, 431,
         "", "", ""},
    };
    for (const auto& c : cases) {
        const THttpRequest::TParse whole = THttpRequest::parse(c.bytes);
        ASSERT_EQ(whole.status, c.status) << c.bytes.left(60).toStdString();
        EXPECT_EQ(whole.errorCode, c.errorCode) << c.bytes.left(60).toStdString();
        EXPECT_EQ(whole.request.path, c.path);
        EXPECT_EQ(whole.request.query, c.query);
        EXPECT_EQ(whole.request.body, c.body);
        // Prefixes are checked only for complete requests; an error row's prefix may be Incomplete
        // or already an error, so no single answer is expected of it.
        if (c.status != TStatus::Complete) continue;
        for (qsizetype size = 0; size < c.bytes.size(); ++size)
            ASSERT_EQ(THttpRequest::parse(c.bytes.left(size)).status, TStatus::Incomplete) << size;
    }
    // A head that never ends is refused once it passes the bound, not kept.
    EXPECT_EQ(THttpRequest::parse(QByteArray(THttpRequest::kMaxHead, 'x')).status, TStatus::Incomplete);
    // Exactly kMaxHead bytes still counts as Incomplete; the 431 starts at kMaxHead + 1.
    EXPECT_EQ(THttpRequest::parse(QByteArray(THttpRequest::kMaxHead + 1, 'x')).errorCode, 431);
}

// Words are an optional panel, a TX or RX direction, a pattern that is either quoted or the rest
// of the words, and an optional "within N" wait in milliseconds that otherwise defaults to 5000.
TEST(Expectation, ParsesPanelDirectionPatternAndWait) {
    const struct {
        const char* words;
        const char* panel;
        bool rx;
        const char* pattern;
        int withinMs;
    } cases[] = {
        {"BDAlarisInfusionPump TX \"<Status>Infusing\"", "BDAlarisInfusionPump", false, "<Status>Infusing",
         5000},
        {"RX status\\?", "", true, "status\\?", 5000},
        {"TX \"two words\" within 250", "", false, "two words", 250},
        {"Axis RX a b c within 10", "Axis", true, "a b c", 10},
    };
    for (const auto& c : cases) {
        const TExpectation expectation = TExpectation::parse(c.words);
        EXPECT_EQ(expectation.panel, c.panel) << c.words;
        EXPECT_EQ(expectation.rx, c.rx) << c.words;
        EXPECT_EQ(expectation.pattern.pattern(), c.pattern) << c.words;
        EXPECT_EQ(expectation.withinMs, c.withinMs) << c.words;
    }
    // Each wrong input fails differently: nothing at all, a panel with no direction, an unknown
    // direction word, a direction with no pattern, and a pattern that is not a valid regular
    // expression; all throw TError.
    for (const char* wrong : {"", "Axis", "Axis UP x", "TX", "TX (unclosed"})
        EXPECT_THROW(TExpectation::parse(wrong), TError) << wrong;
}

// A match needs the same direction and the exact panel name, so "Axis2" does not match "Axis". The
// pattern is not anchored, so it is found after the time at the start of the text, and its escaped
// brackets match "[CR]" literally.
TEST(Expectation, MatchesDirectionPanelAndPrintableText) {
    const TExpectation expectation = TExpectation::parse("Axis RX ABC\\[CR\\]");
    TTrafficEvent event;
    event.panel = "Axis";
    event.rx = true;
    event.text = "10.00.00 ABC[CR]";
    EXPECT_TRUE(expectation.matches(event));
    event.rx = false;
    EXPECT_FALSE(expectation.matches(event));
    event.rx = true;
    event.panel = "Axis2";
    EXPECT_FALSE(expectation.matches(event));
}

// The time is written with milliseconds and an explicit offset, UTC included as +00:00. For
// example 3600 seconds gives +01:00, and -(4*3600 + 30*60) = -16200 seconds gives -04:30.
TEST(TrafficEvent, TheCaptureTimeIsIso8601WithItsOffsetFromUtc) {
    const QDate date(2026, 12, 16);
    const QTime time(22, 19, 45, 803);
    const struct {
        QDateTime at;
        const char* written;
    } cases[] = {
        {QDateTime(date, time, Qt::OffsetFromUTC, 3600), "2026-12-16T22:19:45.803+01:00"},
        {QDateTime(date, time, Qt::OffsetFromUTC, -(4 * 3600 + 30 * 60)), "2026-12-16T22:19:45.803-04:30"},
        {QDateTime(date, time, Qt::UTC), "2026-12-16T22:19:45.803+00:00"},
    };
    TTrafficEvent event;
    for (const auto& c : cases) {
        event.time = c.at;
        EXPECT_EQ(event.toJson().value("time").toString(), c.written);
    }
    // Local time, as the panels stamp it, says its own offset too.
    event.time = QDateTime(date, time);
    const QString local = event.toJson().value("time").toString();
    EXPECT_TRUE(QRegularExpression("^2026-12-16T22:19:45\\.803[+-]\\d\\d:\\d\\d$").match(local).hasMatch())
        << local.toStdString();
    EXPECT_EQ(QDateTime::fromString(local, Qt::ISODateWithMs).toMSecsSinceEpoch(),
              event.time.toMSecsSinceEpoch());
}

// A flood of one-character messages holds no more than a bound of a hundred lines' fixed cost.
TEST(ByteBounds, EveryStoreCountsTheFixedCostOfALine) {
    // Each store gets room for 100 lines' fixed cost and is fed 1000 one-character lines. The
    // fixed cost alone caps what it keeps at 100; the floor of 50 shows a store does not drop far
    // more than its bound requires.
    constexpr qint64 kBound = 100 * kLineCost;
    constexpr int kSent = 1000;
    // The three stores run the same flood through lambdas that each return how many lines were
    // kept.
    const std::function<qsizetype()> stores[] = {
        [] {
            TTrafficModel pane;
            pane.setMaxBytes(kBound);
            QList<TTrafficEntry> lines;
            for (int i = 0; i < kSent; ++i) lines << TTrafficEntry{"14:05:33", "Axis", true, "x"};
            pane.append(lines);
            return qsizetype(pane.rowCount());
        },
        [] {
            TEventListModel list;
            list.setMaxBytes(kBound);
            list.append(QStringList(kSent, "x"));
            return qsizetype(list.rowCount());
        },
        [] {
            // The limit is static, so it is set before the journal is built and put back to
            // kKeptBytes before returning. The count read after restoring still reflects kBound,
            // because trimming happened as each event was added.
            TTrafficJournal::setMaxBytes(kBound);
            TTrafficJournal journal;
            for (int i = 0; i < kSent; ++i) journal.add(TMessageNotification("x", true));
            TTrafficJournal::setMaxBytes(TTrafficJournal::kKeptBytes);
            return journal.since(0).size();
        },
    };
    for (const auto& kept : stores) {
        const qsizetype lines = kept();
        EXPECT_LE(lines, 100);
        EXPECT_GE(lines, 50);
    }
}

// Two cases are added, one with an empty message (a pass) and one with a failure message. The
// suite counts 2 tests and 1 failure, and its time is the sum 0.25 + 5.0 = 5.250, written with
// three decimals. The suite name is expected to be "tessaly", not the constructor's argument.
TEST(JUnitReport, ReadsBackWithCountsAndEscapedTexts) {
    TJUnitReport report("unused");
    report.add("expect TX \"<a>&b\"", 0.25, QString());
    report.add("expect RX x", 5.0, "no RX line matched \"x\" within 5000 ms");
    QXmlStreamReader xml(report.xml());
    QStringList seen;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        // Attributes an element lacks read as empty strings, which is why the testcase entries
        // have blanks before their names. Because the reader unescapes the quotes, < and &, a
        // match with the raw texts shows they were escaped into well-formed XML.
        seen << xml.name().toString() + ' ' + attributes.value("tests").toString() + ' ' +
                    attributes.value("failures").toString() + ' ' + attributes.value("name").toString() +
                    ' ' + attributes.value("time").toString() + ' ' + attributes.value("message").toString();
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(seen.join('|').toStdString(),
              QStringList({"testsuites 2 1 tessaly 5.250 ", "testsuite 2 1 tessaly 5.250 ",
                           "testcase   expect TX \"<a>&b\" 0.250 ", "testcase   expect RX x 5.000 ",
                           "failure     no RX line matched \"x\" within 5000 ms"})
                  .join('|')
                  .toStdString());
}

// Four threads add 2500 events each, 10000 in all, and each event has a unique sequence t * kEach
// + i and bytes that include a NUL byte and a CR LF pair.
TEST(CaptureWriter, KeepsEveryEventFromManyThreadsWhole) {
    TTempWorkingFolder folder;
    constexpr int kThreads = 4, kEach = 2500;
    {
        TCaptureWriter writer(folder.filePath("capture.jsonl"));
        ASSERT_TRUE(writer.isOpen());
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&writer, t] {
                for (int i = 0; i < kEach; ++i) {
                    TTrafficEvent event;
                    event.sequence = t * kEach + i;
                    event.bytes = QByteArray("\x00\xA0\xA2\r\n", 5) + QByteArray::number(i);
                    writer.add(event);
                }
            });
        for (std::thread& thread : threads) thread.join();
    }
    QFile file(folder.filePath("capture.jsonl"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // One entry per event plus an empty entry after the final newline; a raw newline from the
    // bytes, or two events sharing a line, would change this count.
    ASSERT_EQ(lines.size(), kThreads * kEach + 1);
    QSet<qint64> sequences;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QJsonObject line = QJsonDocument::fromJson(lines[i]).object();
        sequences.insert(line["sequence"].toInteger());
        const QByteArray bytes = QByteArray::fromBase64(line["bytes"].toString().toLatin1());
        ASSERT_TRUE(bytes.startsWith(QByteArray("\x00\xA0\xA2\r\n", 5))) << i;
    }
    // Unique sequences equal to the event count show no event was lost or written twice.
    EXPECT_EQ(sequences.size(), kThreads * kEach);
}

// An expectation is started and never met, an error dialog is shown and one message is posted to
// the bus. The run is then finished from another thread while the UI thread waits, and the records
// and a failing status must still come out.
TEST(LabRun, AFinishFromAnotherThreadWhileTheUiThreadIsBusyWritesTheRecordsAndTheTrueStatus) {
    TTempWorkingFolder folder;
    TCommandLine commandLine;
    commandLine.junitPath = folder.filePath("report.xml");
    commandLine.capturePath = folder.filePath("capture.jsonl");
    TMainForm form(TFrameFactory::catalog());
    TCountingDialogs dialogs(std::make_unique<TRecordingDialogs>());
    TLabRun lab(commandLine, form, dialogs);
    // An empty string from start means the lab started without error.
    ASSERT_EQ(lab.start(), "");
    TAutomation automation(
        form, {}, false, [](const QString&) {}, [](const QString&) {});
    lab.watch(automation);
    emit automation.expectationStarted("expect RX never");
    dialogs.showError("Cannot listen");
    TEventBus::GetDefault().Post(std::make_unique<TMessageNotification>(
        "14.05.33 status?", true,
        TTrafficOrigin{"BDAlarisInfusionPump", "BD Alaris Infusion Pump", "status?", "127.0.0.1", 5020,
                       false}));

    // The UI thread is held here, as a signal finds it during a flood.
    int status = -1;
    // The deadline is 300 ms from now, and the join keeps the calling thread from running any
    // queued work until finishBy returns.
    std::thread([&] { status = lab.finishBy(std::chrono::steady_clock::now() + 300ms); }).join();
    EXPECT_EQ(status, 1);
    // A second finish with status 0 still returns 1, since the first call fixed the result.
    EXPECT_EQ(lab.finish(0), 1) << "the first finish decides";
    QFile report(commandLine.junitPath);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QByteArray xml = report.readAll();
    EXPECT_TRUE(xml.contains("name=\"expect RX never\"")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("the run ended before it was met")) << xml.toStdString();
    QFile capture(commandLine.capturePath);
    ASSERT_TRUE(capture.open(QIODevice::ReadOnly));
    // One newline means one captured event: the message posted before the finish.
    EXPECT_EQ(capture.readAll().count('\n'), 1);
}

// --traffic's line and the capture name the device and the peer, and tell a note apart.
TEST(CaptureWriter, PaneLinesAndCaptureNameTheDeviceThePeerAndANote) {
    // The sink is called for every event the journal adds, and it keeps both the pane line and the
    // JSON object of each.
    TTrafficJournal journal;
    QStringList lines;
    QList<QJsonObject> json;
    journal.setSink([&](const TTrafficEvent& event) {
        lines << QString::fromLocal8Bit(TCaptureWriter::paneLine(event));
        json << event.toJson();
    });
    const QDateTime at(QDate(2022, 9, 6), QTime(14, 5, 33));
    // Without onWire set, this origin is treated as a real message on the wire; the note copy
    // below clears that flag.
    const TTrafficOrigin message{"Bed2Pump", "BD Alaris Infusion Pump", "status?", "127.0.3.12", 40000};
    TTrafficOrigin note = message;
    note.onWire = false;
    TTrafficOrigin ipv6 = message;
    ipv6.peerAddress = "::1";
    const struct {
        QString text;
        bool rx;
        TTrafficOrigin origin;
        QString line;
    } cases[] = {
        {"14.05.33 status?", true, message, "RX: 14:05:33 Bed2Pump 127.0.3.12:40000 14.05.33 status?\n"},
        {"14.05.33 no recorded answer", true, note,
         "Note: 14:05:33 Bed2Pump 127.0.3.12:40000 14.05.33 no recorded answer\n"},
        {QString("14.05.33 a") + QChar(0x7F), false, ipv6,
         "TX: 14:05:33 Bed2Pump [::1]:40000 14.05.33 a[DEL]\n"},
        {"14.05.33 x", false, TTrafficOrigin{"", "Axis", "x", "", 0}, "TX: 14:05:33 - - 14.05.33 x\n"},
    };
    QStringList expected;
    // The pane line is direction ("Note:" when not on the wire), hh:mm:ss from the given time,
    // panel, peer as address:port with IPv6 in brackets, then the text. Character 0x7F is shown as
    // [DEL], and an empty panel or peer is shown as "-".
    for (const auto& c : cases) {
        journal.add(TMessageNotification(c.text, c.rx, c.origin, at));
        expected << c.line;
    }
    EXPECT_EQ(lines, expected);
    // The JSON keeps the panel, instrument and peer address, and has a "note" key only for events
    // that were not on the wire.
    ASSERT_EQ(json.size(), 4);
    EXPECT_EQ(json[0].value("panel").toString(), "Bed2Pump");
    EXPECT_EQ(json[0].value("instrument").toString(), "BD Alaris Infusion Pump");
    EXPECT_EQ(json[0].value("peerAddress").toString(), "127.0.3.12");
    EXPECT_FALSE(json[0].contains("note"));
    // A note keeps the direction the panel gave it, so expectations read it as before.
    EXPECT_EQ(json[1].value("direction").toString(), "RX");
    EXPECT_TRUE(json[1].value("note").toBool());
}

// The error starts with a fixed prefix and the path, followed by the reason. add is still called
// to show a writer that failed to open can be given events.
TEST(CaptureWriter, AFileThatCannotBeWrittenSaysWhy) {
    TCaptureWriter writer("/nonexistent-folder/capture.jsonl");
    EXPECT_FALSE(writer.isOpen());
    EXPECT_TRUE(writer.error().startsWith("cannot write capture /nonexistent-folder/capture.jsonl: "));
    writer.add(TTrafficEvent());
}

// Only the exact "Bearer " prefix followed by the whole token passes: a shorter or longer token, a
// lowercase scheme, a missing scheme or an empty header all fail.
TEST(ControlServer, TokenMustMatchWhole) {
    const struct {
        QByteArray header;
        bool authorized;
    } cases[] = {{"Bearer abc", true},  {"Bearer abd", false}, {"Bearer ab", false}, {"Bearer abcd", false},
                 {"bearer abc", false}, {"abc", false},        {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(TControlServer::authorized(c.header, "abc"), c.authorized) << c.header.toStdString();
}

// The token is the first line with surrounding spaces and CR removed. An empty first line gives an
// empty token and a non-empty error, while a non-empty token comes with no error.
TEST(ControlToken, AFileGivesItsFirstLineWithOrWithoutALineEnd) {
    TTempWorkingFolder folder;
    const struct {
        QByteArray content;
        QByteArray token;
    } cases[] = {
        {"s3cret\n", "s3cret"},
        // As a mounted Secret holds it.
        {"s3cret", "s3cret"},
        {"  s3cret \r\nnext line\n", "s3cret"},
        {"", ""},
        {"\nnext line", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content.toStdString());
        // The relative name "token" is reopened with Truncate for each case, so no earlier case's
        // content remains.
        QFile file("token");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        file.close();
        QString error;
        EXPECT_EQ(TControlToken::read("token", error), c.token);
        EXPECT_EQ(error.isEmpty(), !c.token.isEmpty()) << error.toStdString();
    }
}

// What a browser sends, from a page of the API's own origin or of another, and what
// a page whose name was rebound to this machine sends.
TEST(ControlAccess, HostAndOriginNameThisServer) {
    const TControlAccess access({"Tessaly.lab"});
    const QHostAddress local(QHostAddress::LocalHost);
    const struct {
        QByteArray headers;
        int status;
    } cases[] = {
        {"", 0},
        {"Host: 127.0.0.1:8765", 0},
        {"Host: 127.0.0.1", 0},
        {"Host: localhost:8765", 0},
        {"Host: LOCALHOST.:8765", 0},
        {"Host: tessaly.lab:80", 0},
        {"Host: 127.0.0.1:8765\r\nOrigin: http://127.0.0.1:8765", 0},
        {"Host: localhost:8765\r\nSec-Fetch-Site: same-origin", 0},
        {"Host: 127.0.0.1:8765\r\nSec-Fetch-Site: none", 0},
        {"Host: attacker.example:8765", 421},
        {"Host: 127.0.0.2:8765", 421},
        {"Host: [::1]:8765", 421},
        {"Host: 127.0.0.1:http", 421},
        {"Host: ", 421},
        {"Host: local host", 421},
        {"Host: 127.0.0.1:8765\r\nOrigin: http://attacker.example", 403},
        {"Host: 127.0.0.1:8765\r\nOrigin: https://127.0.0.1:8765", 403},
        {"Host: 127.0.0.1:8765\r\nOrigin: http://localhost:8765", 403},
        {"Host: 127.0.0.1:8765\r\nOrigin: null", 403},
        {"Origin: http://127.0.0.1:8765", 403},
        {"Host: 127.0.0.1:8765\r\nSec-Fetch-Site: cross-site", 403},
        {"Host: 127.0.0.1:8765\r\nSec-Fetch-Site: same-site", 403},
    };
    for (const auto& c : cases) {
        // Content-Length 9 is declared but no body follows, so only the head is read. The test
        // therefore checks headRead rather than Complete.
        const QByteArray head = "POST /actions HTTP/1.1\r\n" +
                                (c.headers.isEmpty() ? "" : c.headers + "\r\n") + "Content-Length: 9\r\n\r\n";
        const THttpRequest::TParse parse = THttpRequest::parse(head);
        ASSERT_TRUE(parse.headRead) << c.headers.toStdString();
        EXPECT_EQ(access.check(parse.request, local).status, c.status) << c.headers.toStdString();
    }
    // Listening on every address, the client's own view of the server's address counts.
    const THttpRequest::TParse v6 = THttpRequest::parse("GET /controls HTTP/1.1\r\nHost: [::1]:8765\r\n\r\n");
    // When the server's local address is ::1, a bracketed [::1] host names this server and passes.
    EXPECT_EQ(access.check(v6.request, QHostAddress(QHostAddress::LocalHostIPv6)).status, 0);
}

// A plain body is split into lines with CR removed, and blank and '#' lines are dropped while
// trailing spaces stay. JSON may be an array of strings or an object with an "actions" array;
// other shapes, non-string items, bad JSON and more than kMaxActions actions are refused with a
// message.
TEST(ControlServer, ReadsActionsAsLinesOrJson) {
    const struct {
        QByteArray body;
        QStringList actions;
        const char* error;
    } cases[] = {
        {"load Axis\r\n# note\n\nset ePort 1 \n", {"load Axis", "set ePort 1 "}, ""},
        {R"(["load Axis", "quit"])", {"load Axis", "quit"}, ""},
        {R"({"actions": ["quit"]})", {"quit"}, ""},
        {R"({"actions": "quit"})", {}, "JSON needs an \"actions\" array"},
        {R"(["load Axis", 3])", {}, "every action must be a string"},
        {R"({"actions": [)", {}, "bad JSON: "},
        {QByteArray("quit\n").repeated(TControlServer::kMaxActions + 1), {}, "more than 1000 actions"},
    };
    for (const auto& c : cases) {
        QStringList actions;
        const QString error = TControlServer::readActions(c.body, actions);
        // An empty expected error means success; otherwise only the message's start is compared,
        // since the bad-JSON message goes on to give the parser's detail.
        if (*c.error)
            EXPECT_TRUE(error.startsWith(c.error)) << error.toStdString();
        else
            EXPECT_EQ(error, "");
        if (error.isEmpty()) {
            EXPECT_EQ(actions, c.actions);
        }
    }
}

TEST(CommandLine, LabOptionsTakeTheirValues) {
    // Values may follow as the next argument or after '=' as in --shard=2/3, and a word that is
    // not an option becomes positional.
    const TCommandLine line =
        TCommandLine::parse({"--junit", "r.xml", "--capture", "c.jsonl", "--control", "8765",
                             "--control-address", "::1", "--control-token", "t", "--shard=2/3", "ge"});
    EXPECT_EQ(line.error, "");
    EXPECT_EQ(line.junitPath, "r.xml");
    EXPECT_EQ(line.capturePath, "c.jsonl");
    EXPECT_EQ(line.controlPort, 8765);
    EXPECT_EQ(line.controlAddress, "::1");
    EXPECT_EQ(line.controlToken, "t");
    EXPECT_EQ(line.positional, QStringList{"ge"});
    EXPECT_EQ(line.shard.index, 2);
    EXPECT_EQ(line.shard.count, 3);
    EXPECT_EQ(TCommandLine::parse({}).controlAddress, "127.0.0.1");
    EXPECT_TRUE(TCommandLine::parse({}).shard.whole());

    // A port must be 1 to 65535, an address must be a literal IP rather than a host name, and a
    // shard index must be below its count, so 3/3 fails.
    const struct {
        QStringList arguments;
        const char* error;
    } cases[] = {
        {{"--junit"}, "--junit needs a value"},
        {{"--control"}, "--control needs a port from 1 to 65535"},
        {{"--control", "0"}, "--control needs a port from 1 to 65535"},
        {{"--control", "65536"}, "--control needs a port from 1 to 65535"},
        {{"--control-address", "localhost"}, "--control-address needs an IP address: localhost"},
        {{"--shard", "3/3"}, "--shard needs I/N, a shard I from 0 to N-1 of N: 3/3"},
    };
    for (const auto& c : cases) EXPECT_EQ(TCommandLine::parse(c.arguments).error, c.error);
}

// A scraper reads every device's series and the process's, with names that need escaping too.
TEST(Metrics, TheTextIsPrometheusTextWithASeriesPerDeviceAndTheProcesssFigures) {
    // The pump has every counter set. The odd device's name holds a quote, a backslash and a
    // newline that the text must escape, and its counters stay at their zero defaults.
    TDeviceRow pump;
    pump.name = "Pump1";
    pump.instrument = "BD Alaris Infusion Pump";
    pump.in = 3;
    pump.out = 2;
    pump.bytesIn = 21;
    pump.bytesOut = 900;
    pump.connections = 1;
    pump.errors = 4;
    // The last error is kept in milliseconds but exported in seconds: 1781234567890 ms becomes
    // 1781234567.89.
    pump.lastErrorMs = 1781234567890;
    TDeviceRow odd;
    odd.name = "a\"b\\c\nd";
    odd.instrument = "Replay";
    const TMetrics::TProcess process{2, 6, 40, 123456789, 7};

    // The parsed text keys each sample by family plus its unescaped labels, so the expected keys
    // below hold the raw characters.
    const TPrometheusText text = TPrometheusText::parse(TMetrics::text({pump, odd}, process));
    EXPECT_TRUE(text.errors.isEmpty()) << text.errors.join('\n').toStdString();
    const QString pumpLabels = "{device=Pump1,instrument=BD Alaris Infusion Pump}";
    const QString oddLabels = "{device=a\"b\\c\nd,instrument=Replay}";
    const struct {
        const char* family;
        const char* type;
        double pump;
    } devices[] = {{"tessaly_device_messages_received_total", "counter", 3},
                   {"tessaly_device_messages_sent_total", "counter", 2},
                   {"tessaly_device_bytes_received_total", "counter", 21},
                   {"tessaly_device_bytes_sent_total", "counter", 900},
                   {"tessaly_device_connections_open", "gauge", 1},
                   {"tessaly_device_errors_total", "counter", 4},
                   {"tessaly_device_last_error_timestamp_seconds", "gauge", 1781234567.89}};
    for (const auto& each : devices) {
        EXPECT_EQ(text.types.value(each.family), each.type) << each.family;
        EXPECT_DOUBLE_EQ(text.samples.value(each.family + pumpLabels, -1), each.pump) << each.family;
        // The odd device reports zero in every family, its last-error timestamp included.
        EXPECT_EQ(text.samples.value(each.family + oddLabels, -1), 0) << each.family;
    }
    const struct {
        const char* name;
        double value;
    } figures[] = {{"tessaly_devices", 2},
                   {"tessaly_threads", 6},
                   {"process_open_fds", 40},
                   {"process_resident_memory_bytes", 123456789},
                   {"tessaly_pane_lines_dropped_total", 7}};
    for (const auto& each : figures) EXPECT_EQ(text.samples.value(each.name, -1), each.value) << each.name;
    // Seven families for each of the two devices plus five process figures gives 19, so no extra
    // series is written.
    EXPECT_EQ(text.samples.size(), 7 * 2 + 5);

    // This process's own figures are read from the system.
    const TMetrics::TProcess own = TMetrics::process();
    EXPECT_GE(own.threads, 1);
    EXPECT_GE(own.descriptors, 3);
    EXPECT_GT(own.residentBytes, 1024 * 1024);
}
