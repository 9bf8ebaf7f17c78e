/*
 * Tests the JSON-lines recording format: TRecordingWriter writes one event per line, and
 * TRecording::read parses a path or any QIODevice back into events. Bad lines throw TError naming
 * their line number, and so does a recording whose held size passes the byte bound. errorOf turns
 * a read of in-memory content into its error text. TEndless is input that never ends, used to show
 * the read stops near the bound. conversations() and connections() group events by connection in
 * the order each connection first appears.
 */
#include "replay/recording.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <QBuffer>
#include <QFile>

#include "platform/errors.h"
#include "temp_folder.h"

namespace {

// Carries milliseconds and a +02:00 offset, so the written "time" field must keep both, as the
// expected first line shows.
const QDateTime kAt =
    QDateTime::fromString(QStringLiteral("2022-09-06T14:05:33.120+02:00"), Qt::ISODateWithMs);

// Returns the text of the TError thrown by reading aContent under the bound aMaxBytes, or an empty
// string when the read succeeds; any other exception passes through to the test.
QString errorOf(const QByteArray& aContent, qint64 aMaxBytes = TRecording::kDefaultMaxBytes) {
    QBuffer buffer;
    buffer.setData(aContent);
    buffer.open(QIODevice::ReadOnly);
    try {
        TRecording::read(buffer, aMaxBytes);
    } catch (const TError& error) {
        return error.text();
    }
    return QString();
}

// A source that never ends, as a file far past any bound; it counts what was taken.
class TEndless : public QIODevice {
public:
    // Opens itself so a reader can take from it at once.
    TEndless() { open(QIODevice::ReadOnly); }
    // Sequential with atEnd always false: the reader cannot seek or take a size, and never sees an
    // end.
    bool isSequential() const override { return true; }
    bool atEnd() const override { return false; }
    qint64 taken = 0;

protected:
    qint64 readData(char* data, qint64 size) override {
        std::fill(data, data + size, 'x');
        taken += size;
        return size;
    }
    qint64 writeData(const char*, qint64) override { return -1; }
};

}  // namespace

TEST(Recording, WrittenEventsReadBackWithTheirBytesSideConnectionAndTime) {
    TTempWorkingFolder folder;
    const QString path = folder.filePath("r.jsonl");
    // A NUL, high bytes, CR LF and FS, so the Base64 "bytes" field must carry arbitrary bytes
    // exactly.
    const QByteArray binary("\x00\x01\x80\xff\r\n\x1c", 7);
    {
        TRecordingWriter writer(path);
        writer.add({.time = kAt,
                    .panel = "Recorder",
                    .connection = 1,
                    .side = TRecordingSide::Client,
                    .peerAddress = "127.0.0.1",
                    .peerPort = 4000,
                    .bytes = "Q\r\n"});
        writer.add(
            {.time = kAt.addMSecs(250), .connection = 2, .side = TRecordingSide::Server, .bytes = binary});
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // The capture's fields but its text, then the connection and the side.
    EXPECT_EQ(
        lines.at(0),
        R"({"bytes":"UQ0K","connection":1,"direction":"RX","panel":"Recorder","peerAddress":"127.0.0.1",)"
        R"("peerPort":4000,"sequence":1,"side":"client","time":"2022-09-06T14:05:33.120+02:00"})");

    // Reading back must give both events in order with the fields they were written with.
    const TRecording recording = TRecording::read(path);
    ASSERT_EQ(recording.events.size(), 2);
    EXPECT_EQ(recording.events[0].bytes, "Q\r\n");
    EXPECT_EQ(recording.events[0].side, TRecordingSide::Client);
    EXPECT_EQ(recording.events[1].bytes, binary);
    EXPECT_EQ(recording.events[1].side, TRecordingSide::Server);
    EXPECT_EQ(recording.events[1].connection, 2);
    // Times survive to the millisecond: 250 ms apart, as added with addMSecs(250).
    EXPECT_EQ(recording.events[0].time.msecsTo(recording.events[1].time), 250);
    EXPECT_EQ(recording.connections(), (QList<int>{1, 2}));
}

TEST(Recording, ConversationsAreEachConnectionsEventsInTheOrderOfConnections) {
    TRecording recording;
    // Interleaved connections 2, 1, 3, 2, 1; first appearance gives the order 2, 1, 3 checked
    // below, and connection 2's conversation keeps its own order, "a" then "d".
    for (const auto& [connection, bytes] : {std::pair{2, "a"}, {1, "b"}, {3, "c"}, {2, "d"}, {1, "e"}})
        recording.events << TRecordingEvent{.connection = connection, .bytes = bytes};
    const auto bytesOf = [](const QList<TRecordingEvent>& aEvents) {
        QList<QByteArray> all;
        for (const TRecordingEvent& event : aEvents) all << event.bytes;
        return all;
    };
    const QList<QList<TRecordingEvent>> conversations = recording.conversations();
    ASSERT_EQ(recording.connections(), (QList<int>{2, 1, 3}));
    ASSERT_EQ(conversations.size(), 3);
    // Each entry of conversations() must equal conversation() for the connection at the same
    // index.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(bytesOf(conversations[i]), bytesOf(recording.conversation(recording.connections()[i])))
            << i;
    EXPECT_EQ(bytesOf(conversations[0]), (QList<QByteArray>{"a", "d"}));
}

TEST(Recording, BadLinesAreRefusedWithTheirLineNumber) {
    const QByteArray good =
        R"({"connection":1,"side":"client","time":"2022-09-06T14:05:33.000+02:00","bytes":"UQ=="})"
        "\n";
    struct Case {
        QByteArray content;
        const char* error;
    };
    const Case cases[] = {
        {good + "not json\n", "line 2: not JSON"},
        {good + "\n" + "[1,2]\n", "line 3: not JSON"},
        {R"({"side":"client","time":"2022-09-06T14:05:33.000+02:00","bytes":"UQ=="})",
         R"(line 1: missing field "connection")"},
        {good + R"({"connection":1,"side":"client","time":"2022-09-06T14:05:33.000+02:00"})",
         R"(line 2: missing field "bytes")"},
        {good + good +
             R"({"connection":1,"side":"client","time":"2022-09-06T14:05:33.000+02:00","bytes":"U$=="})",
         R"(line 3: "bytes" is not Base64)"},
        {R"({"connection":1,"side":"left","time":"2022-09-06T14:05:33.000+02:00","bytes":""})",
         R"(line 1: "side" is neither "client" nor "server")"},
        {R"({"connection":1.5,"side":"client","time":"2022-09-06T14:05:33.000+02:00","bytes":""})",
         R"(line 1: "connection" is not a whole number)"},
        {R"({"connection":1,"side":"client","time":"yesterday","bytes":""})",
         R"(line 1: "time" is not a time)"},
        // A last character alone holds no whole byte.
        {good + R"({"connection":1,"side":"client","time":"2022-09-06T14:05:33.000+02:00","bytes":"Y"})",
         R"(line 2: "bytes" is not Base64)"},
        {R"({"connection":1,"side":"client","time":"2022-09-06T14:05:33.000+02:00","bytes":"QUFBQ"})",
         R"(line 1: "bytes" is not Base64)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.content), QLatin1String(c.error)) << c.content.constData();
    // A blank line between events is skipped, not an error.
    EXPECT_EQ(errorOf(good + "\n" + good), QString());
    // Unpadded, every character still in a byte.
    EXPECT_EQ(
        errorOf(R"({"connection":1,"side":"client","time":"2022-09-06T14:05:33.000+02:00","bytes":"QUE"})"),
        QString());
}

// The bound is on what a read recording holds: its bytes and a fixed cost per read.
TEST(Recording, ARecordingPastTheBoundIsRefusedAtTheLineThatPassesItWithoutBeingReadWhole) {
    const QByteArray line =
        R"({"connection":1,"side":"client","time":"2022-09-06T14:05:33.000+02:00","bytes":"UQ=="})"
        "\n";
    // Each line decodes to one byte and costs kReadCost more, so three lines exactly fill this
    // bound; one byte less and the third line's event passes it.
    const qint64 held = 3 * (1 + TRecording::kReadCost);
    EXPECT_EQ(errorOf(line + line + line, held), QString());
    EXPECT_EQ(errorOf(line + line + line, held - 1),
              QStringLiteral("line 3: the recording passes its bound of %1 bytes").arg(held - 1));

    // Endless input without a line end, as a gigabyte of garbage: it stops near the bound.
    TEndless endless;
    try {
        TRecording::read(endless, 1000);
        FAIL() << "read an endless recording";
    } catch (const TError& error) {
        EXPECT_EQ(error.text(), QStringLiteral("line 1: the recording passes its bound of 1000 bytes"));
    }
    // The bound also caps how much raw input is taken: at most 1 MiB from the endless source.
    EXPECT_LE(endless.taken, 1024 * 1024);

    // A recording of large reads takes about its traffic in memory, not its file's size.
    const QByteArray read(1024 * 1024, 'x');
    QByteArray big;
    // Ten lines, each a 1 MiB read in Base64, so the file is larger than the decoded bytes the
    // bound counts.
    for (int i = 0; i < 10; ++i)
        big += R"({"connection":1,"side":"client","time":"2022-09-06T14:05:33.000+02:00","bytes":")" +
               read.toBase64() + "\"}\n";
    // A bound of the decoded sizes plus ten read costs is enough, though the file itself is
    // bigger.
    EXPECT_EQ(errorOf(big, 10 * (read.size() + TRecording::kReadCost)), QString());
    EXPECT_EQ(errorOf(big, 10 * read.size()),
              QStringLiteral("line 10: the recording passes its bound of %1 bytes").arg(10 * read.size()));
}

// What bash's <(zcat rec.jsonl.gz) names: a pipe, which says it is at its end before any read.
TEST(Recording, APipeIsReadAsTheStreamItIsWithinTheBound) {
    const QByteArray line =
        R"({"connection":1,"side":"client","time":"2022-09-06T14:05:33.000+02:00","bytes":"UQ=="})"
        "\n";
    const QByteArray content = line + line + line;
    struct Case {
        qint64 maxBytes;
        QString outcome;
    };
    const Case cases[] = {
        {3 * (1 + TRecording::kReadCost), QStringLiteral("3 events")},
        {3 * (1 + TRecording::kReadCost) - 1,
         QStringLiteral("line 3: the recording passes its bound of %1 bytes")
             .arg(3 * (1 + TRecording::kReadCost) - 1)},
    };
    for (const Case& c : cases) {
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        // The whole content is written and the write end closed before reading, so the reader gets
        // three lines and then end of file.
        ASSERT_EQ(::write(ends[1], content.constData(), size_t(content.size())), content.size());
        ::close(ends[1]);
        QString outcome;
        try {
            const TRecording recording =
                TRecording::read(QStringLiteral("/dev/fd/%1").arg(ends[0]), c.maxBytes);
            outcome = QStringLiteral("%1 events").arg(recording.events.size());
        } catch (const TError& error) {
            outcome = error.text();
        }
        ::close(ends[0]);
        // Compared as std::string so a mismatch prints both outcomes.
        EXPECT_EQ(outcome.toStdString(), c.outcome.toStdString()) << c.maxBytes;
    }
}

TEST(Recording, AFileThatCannotBeReadIsAnIOErrorNamingIt) {
    TTempWorkingFolder folder;
    // A missing file is a TIOError, not a format error.
    EXPECT_THROW(TRecording::read(folder.filePath("missing.jsonl")), TIOError);
    // A bare name is told with the folder it was looked for in.
    try {
        // A bare name must be reported as its full path in the current folder, in native
        // separators, followed by ": " and the reason.
        TRecording::read("recording.jsonl");
        ADD_FAILURE() << "read a missing recording";
    } catch (const TIOError& error) {
        const QString path = QDir::toNativeSeparators(QDir::current().filePath("recording.jsonl"));
        EXPECT_TRUE(error.text().startsWith("cannot read recording " + path + ": "))
            << error.text().toStdString();
    }
    // The writer throws TIOError when its folder does not exist; it creates no folders.
    EXPECT_THROW(TRecordingWriter(folder.filePath("no/such/folder/r.jsonl")), TIOError);
}
