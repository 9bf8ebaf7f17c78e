/*
 * Unit tests of the log parser and its helpers. nextFrame finds the next "RX:", skips the one
 * character after it, and returns text up to and including the first FS; the next search starts
 * after that frame. pieces cuts a frame at each CR into texts and heads, and status formats the
 * panel's status line. TExpriviaLog maps families to file names and finds and reads a log whatever
 * its case, and TExpriviaPacing decides whether an answer releases the next message.
 */
#include "hl7/exprivia_trace.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <chrono>

#include "cpu_time.h"
#include "hl7/exprivia_log.h"
#include "hl7/exprivia_pacing.h"
#include "platform/errors.h"
#include "temp_folder.h"

using namespace std::chrono_literals;

TEST(ExpriviaTrace, FramesStartOneCharacterAfterTheMarkerAndEndWithFs) {
    // The first frame skips the space after "RX:", so it starts at the VT character. The TX frame
    // is never returned, and "RX:_" skips the underscore.
    TExpriviaTrace trace(
        QStringLiteral("10:00 RX: \x0b"
                       "A\x1c\r\n10:01 TX: \x0b"
                       "ACK\x1c\r\n10:02 RX:_B\rC\x1c tail"));
    EXPECT_EQ(trace.nextFrame(), QStringLiteral("\x0b"
                                                "A\x1c"));
    EXPECT_FALSE(trace.isEmpty());
    EXPECT_EQ(trace.nextFrame(), QStringLiteral("B\rC\x1c"));
    EXPECT_FALSE(trace.isEmpty()) << "the last frame's text stays until the next look for a marker";
    // No marker is left in " tail", so this call gives nothing and empties the trace.
    EXPECT_EQ(trace.nextFrame(), QString());
    EXPECT_TRUE(trace.isEmpty());
}

TEST(ExpriviaTrace, AMarkerWithoutFsGivesNoFrameAndKeepsTheRest) {
    // A marker followed by text with no FS gives an empty frame, yet the trace is not empty. A
    // marker at the very end empties it, and so does text with no marker at all.
    TExpriviaTrace trace(QStringLiteral("RX: MSH|1\r\nPID|1\r\n"));
    EXPECT_EQ(trace.nextFrame(), QString());
    EXPECT_FALSE(trace.isEmpty());
    TExpriviaTrace atEnd(QStringLiteral("xx RX:"));
    EXPECT_EQ(atEnd.nextFrame(), QString());
    EXPECT_TRUE(atEnd.isEmpty());
    TExpriviaTrace none(QStringLiteral("nothing here"));
    EXPECT_EQ(none.nextFrame(), QString());
    EXPECT_TRUE(none.isEmpty());
}

// Every frame a replay takes, in order, until the trace is empty.
QStringList replay(const QString& log) {
    TExpriviaTrace trace(log);
    QStringList frames;
    // do/while always records at least one frame, so each list ends with the empty frame from the
    // call that emptied the trace; a log with no marker gives just [""].
    do frames << trace.nextFrame();
    while (!trace.isEmpty());
    return frames;
}

TEST(ExpriviaTrace, TheNextMarkerIsLookedForAfterTheFrameJustTaken) {
    struct Case {
        const char* name;
        QString log;
        QStringList frames;
    };
    const Case cases[] = {
        {"a marker inside a message",
         QStringLiteral("RX: \x0bMSH|1\r\nOBX|1|ST|RX:inner\r\n\x1c\r\nTX: ack\r\nRX: \x0bMSH|2\x1c"),
         {QStringLiteral("\x0bMSH|1\r\nOBX|1|ST|RX:inner\r\n\x1c"), QStringLiteral("\x0bMSH|2\x1c"),
          QString()}},
        {"a marker inside the last message",
         QStringLiteral("RX: A|RX:B\x1c"),
         {QStringLiteral("A|RX:B\x1c"), QString()}},
        {"a frame runs over a later marker to the first FS",
         QStringLiteral("RX: A\rRX: B\x1c\rRX: C\x1c"),
         {QStringLiteral("A\rRX: B\x1c"), QStringLiteral("C\x1c"), QString()}},
        {"a marker right after the last FS",
         QStringLiteral("RX: A\x1cRX:"),
         {QStringLiteral("A\x1c"), QString()}},
        {"an FS right after the skipped character",
         QStringLiteral("RX:_\x1cRX:_\x1c"),
         {QStringLiteral("\x1c"), QStringLiteral("\x1c"), QString()}},
        {"markers without any FS",
         QStringLiteral("RX: a RX: b RX: c"),
         {QString(), QString(), QString(), QString()}},
        {"no marker at all", QStringLiteral("TX: A\x1c"), {QString()}},
    };
    // For example, "RX: A\rRX: B\x1c\rRX: C\x1c" gives "A\rRX: B\x1c" up to the first FS. The
    // search then resumes after it and gives "C\x1c", then "". Three markers without FS give three
    // empty frames plus the final one.
    for (const Case& c : cases) EXPECT_EQ(replay(c.log), c.frames) << c.name;
}

// A day log of markers without FS: a frame search that started over from each marker
// would read the rest of the log once per marker and hold the window for minutes.
TEST(ExpriviaTrace, ALogOfMarkersWithoutFsIsReadOnce) {
    // 262144 markers of four characters each.
    const QString log = QStringLiteral("RX: ").repeated(256 * 1024);
    const auto before = processCpuTime();
    const QStringList frames = replay(log);
    EXPECT_EQ(frames.size(), 256 * 1024);
    EXPECT_TRUE(std::all_of(frames.begin(), frames.end(), [](const QString& f) { return f.isEmpty(); }));
    // Generous: a single pass takes milliseconds, a pass per marker hours.
    EXPECT_LT(processCpuTime() - before, 10s);

    // The same log with one FS at its end still gives a single frame, from the first marker.
    const QStringList ended = replay(log + QChar(0x1c));
    ASSERT_EQ(ended.size(), 2);
    // A single frame from the first marker: the three marker characters and the skipped space are
    // dropped (4) and the FS is added (+1).
    EXPECT_EQ(ended.first().size(), log.size() - 4 + 1);
}

// A piece's text is the frame cut at a CR with the CR removed; a CR at the very end adds no empty
// piece, and an empty frame gives none. In these tables the head is the frame from the piece's
// start, at most ten characters: "\x0bMSH|1\r\nPI" has exactly ten.
TEST(ExpriviaTrace, FramesAreCutAtEveryCr) {
    struct Case {
        const char* frame;
        QStringList texts;
        QStringList heads;
    };
    const Case cases[] = {
        {"\x0bMSH|1\r\nPID|1\r\nPV1|1\x1c",
         {"\x0bMSH|1", "\nPID|1", "\nPV1|1\x1c"},
         {"\x0bMSH|1\r\nPI", "\nPID|1\r\nPV", "\nPV1|1\x1c"}},
        {"A\rB\x1c", {"A", "B\x1c"}, {"A\rB\x1c", "B\x1c"}},
        {"A\r\rB", {"A", "", "B"}, {"A\r\rB", "\rB", "B"}},
        {"A\r", {"A"}, {"A\r"}},
        {"", {}, {}},
    };
    for (const Case& c : cases) {
        QStringList texts, heads;
        for (const TExpriviaTrace::TPiece& piece : TExpriviaTrace::pieces(QLatin1String(c.frame))) {
            texts << piece.text;
            heads << piece.head;
        }
        EXPECT_EQ(texts, c.texts) << c.frame;
        EXPECT_EQ(heads, c.heads) << c.frame;
    }
    // The status is the time as hh:mm:ss with leading zeros, a '-', then the head.
    EXPECT_EQ(TExpriviaTrace::status(QTime(9, 5, 7), "\nPID|1"), "09:05:07-\nPID|1");
}

// The family index used by fileName follows the order of families(); index 3 maps to the
// BroadCastAnagrafiche prefix rather than its own name.
TEST(ExpriviaLog, FamiliesNameTheirFiles) {
    EXPECT_EQ(TExpriviaLog::families(), QStringList({"MagAcc", "MagAccService", "MagSender", "BroadCast"}));
    const char* prefixes[] = {"MagAcc.", "MagAccService.", "MagSender.", "BroadCastAnagrafiche."};
    for (int family = 0; family < 4; ++family)
        EXPECT_EQ(TExpriviaLog::fileName("\\logs\\", family, "20240315"),
                  "\\logs\\" + QLatin1String(prefixes[family]) + "20240315");
}

// A lowercase file is found from the mixed-case name. Its lone 0xE8 byte reads back as "è". A
// missing name resolves to its absolute path in the working folder, and reading that path throws
// TIOError.
TEST(ExpriviaLog, FindsTheFileWhateverTheCaseOfItsName) {
    TTempWorkingFolder folder;
    QFile file(folder.filePath("magaccservice.20240315"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("RX: \xe8\x1c");
    file.close();
    const QString found = TExpriviaLog::localFile("MagAccService.20240315");
    EXPECT_EQ(found, QFileInfo(file).absoluteFilePath());
    EXPECT_EQ(TExpriviaLog::read(found), QString::fromUtf8("RX: è\x1c"));
    EXPECT_EQ(TExpriviaLog::localFile("MagAcc.20240315"),
              QDir(folder.path()).absoluteFilePath("MagAcc.20240315"));
    EXPECT_THROW(TExpriviaLog::read(folder.filePath("MagAcc.20240315")), TIOError);
}

// Answers release a message only after start(false) and before stop. start(true) gives no release,
// and a later start(false) turns release back on.
TEST(ExpriviaPacing, AnswersReleaseOnlyATcpReplayNotStopped) {
    TExpriviaPacing pacing;
    pacing.start(false);
    EXPECT_TRUE(pacing.releasesOnAnswer());
    pacing.stop();
    EXPECT_FALSE(pacing.releasesOnAnswer());
    pacing.start(true);
    EXPECT_FALSE(pacing.releasesOnAnswer());
    pacing.start(false);
    EXPECT_TRUE(pacing.releasesOnAnswer()) << "Invio starts over";
}
