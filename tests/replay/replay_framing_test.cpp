/*
 * Tests TFrameSplitter and TReplayFraming. Each framing cuts a stream into whole messages with
 * their end bytes kept, leaves an unfinished tail pending, and drops bytes that fall between
 * frames. A size bound keeps the pending tail from growing. The framing is detected from a
 * recording's reads, and names map back to their framings. expectSplit feeds every stream whole
 * and then one byte per add, and both runs must give the same messages, pending tail and dropped
 * bytes.
 */
#include "replay/replay_framing.h"

#include <gtest/gtest.h>

#include "replay/recording.h"

namespace {

// pending is the unfinished tail left after the last add; messages holds only whole frames.
struct SplitCase {
    TFraming framing;
    QByteArray stream;
    QList<QByteArray> messages;
    QByteArray pending;
    // What falls between frames, over every read.
    QByteArray dropped;
};

// Whole, then a byte at a time: the messages never depend on how the reads fell.
void expectSplit(const SplitCase& c) {
    // Two runs on fresh splitters, so nothing carries over from the whole run into the byte run.
    for (const bool byByte : {false, true}) {
        SCOPED_TRACE(byByte ? "byte by byte" : "whole");
        TFrameSplitter splitter(c.framing);
        QList<QByteArray> messages;
        QByteArray dropped;
        if (byByte) {
            for (const char byte : c.stream) {
                messages += splitter.add(QByteArray(1, byte));
                // The per-add dropped bytes are summed, so the byte run can be compared with the
                // single dropped() of the whole run.
                dropped += splitter.dropped();
            }
        } else {
            messages = splitter.add(c.stream);
            dropped = splitter.dropped();
        }
        EXPECT_EQ(dropped, c.dropped);
        // With PerRead every add is its own message, so the count depends on the reads; only the
        // joined bytes are compared, and pending is not checked.
        if (c.framing == TFraming::PerRead) {
            EXPECT_EQ(messages.join(), c.stream);
            continue;
        }
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(splitter.pending(), c.pending);
    }
}

TRecordingEvent read(TRecordingSide aSide, const QByteArray& aBytes) {
    return {.side = aSide, .bytes = aBytes};
}

}  // namespace

// MLLP: a frame runs from VT to FS followed by CR or LF, so "\x0bMSH|3" stays pending without its
// FS. In the second case the leading CR LF, the LF after FS CR and the "x" lie outside any frame
// and are dropped, and "\x0bMSH|3\r\x1c" waits for the byte after FS.
TEST(ReplayFraming, EachFramingCutsTheStreamIntoWholeMessagesWithTheirEnds) {
    // Lines: a lone CR inside a CR LF line is kept. With CR framing the LF after a CR starts the
    // pending "\nc". With LF framing "b\r\n" ends at its LF. HTTP: Content-Length 3 takes "abc" as
    // the body, and the GET without one ends at its blank line. "content-length:2" in lower case
    // and without a blank is still read, so one of two body bytes leaves the whole response
    // pending.
    const SplitCase cases[] = {
        {TFraming::Mllp,
         "\x0bMSH|1\r\x1c\r\x0bMSH|2\r\x1c\n\x0bMSH|3",
         {"\x0bMSH|1\r\x1c\r", "\x0bMSH|2\r\x1c\n"},
         "\x0bMSH|3",
         {}},
        // A frame starts at VT: a peer's FS CR LF leaves an LF, which starts nothing.
        {TFraming::Mllp,
         "\r\n\x0bMSH|1\r\x1c\r\n\x0bMSH|2\r\x1c\rx\x0bMSH|3\r\x1c",
         {"\x0bMSH|1\r\x1c\r", "\x0bMSH|2\r\x1c\r"},
         "\x0bMSH|3\r\x1c",
         "\r\n\nx"},
        {TFraming::LinesCrLf, "a\r\nb\rc\r\nd", {"a\r\n", "b\rc\r\n"}, "d", {}},
        {TFraming::LinesCr, "a\rb\r\nc", {"a\r", "b\r"}, "\nc", {}},
        {TFraming::LinesLf, "a\nb\r\nc", {"a\n", "b\r\n"}, "c", {}},
        {TFraming::Http,
         "POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\nabcGET /x HTTP/1.1\r\nHost: h\r\n\r\nPOST",
         {"POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", "GET /x HTTP/1.1\r\nHost: h\r\n\r\n"},
         "POST",
         {}},
        {TFraming::Http,
         "HTTP/1.1 200 OK\r\ncontent-length:2\r\n\r\nx",
         {},
         "HTTP/1.1 200 OK\r\ncontent-length:2\r\n\r\nx",
         {}},
        {TFraming::PerRead, "any\x04thing", {}, {}, {}},
    };
    for (const SplitCase& c : cases) {
        // The framing's name in the trace tells which case failed.
        SCOPED_TRACE(TReplayFraming::name(c.framing).toStdString());
        expectSplit(c);
    }
}

// With a bound of 8, eight bytes still wait for CR LF. The ninth byte pushes the tail past the
// bound, so "123456789" comes out as a message without its line end and nothing is left pending.
TEST(ReplayFraming, WhatWaitsForTheRestOfItsMessageIsBounded) {
    TFrameSplitter splitter(TFraming::LinesCrLf, 8);
    EXPECT_TRUE(splitter.add("12345678").isEmpty());
    EXPECT_EQ(splitter.add("9"), (QList<QByteArray>{"123456789"}));
    EXPECT_TRUE(splitter.pending().isEmpty());
    // A header announcing a body larger than the bound cannot hold memory either.
    TFrameSplitter http(TFraming::Http, 64);
    const QList<QByteArray> out =
        http.add("POST / HTTP/1.1\r\nContent-Length: 999999999\r\n\r\n" + QByteArray(100, 'x'));
    // The huge Content-Length cannot keep the 100 body bytes waiting past the bound of 64: one
    // message comes out and nothing stays pending.
    ASSERT_EQ(out.size(), 1);
    EXPECT_TRUE(http.pending().isEmpty());
}

// A VT start means MLLP, and a request or status line means HTTP. Lines are chosen by their
// ending, and the server's "binary\x01" read does not stop CR LF being found here. A client read
// without the line end, control bytes, a run of 0x04 or no reads at all give PerRead.
TEST(ReplayFraming, TheRecordingShowsItsFraming) {
    using S = TRecordingSide;
    struct Case {
        QList<TRecordingEvent> events;
        TFraming framing;
    };
    const Case cases[] = {
        {{read(S::Client, "\x0bMSH|^~\\&|X\r\x1c\r")}, TFraming::Mllp},
        {{read(S::Client, "POST /a HTTP/1.1\r\nContent-Length: 0\r\n\r\n")}, TFraming::Http},
        {{read(S::Client, "HTTP/1.1 200 OK\r\n\r\n")}, TFraming::Http},
        {{read(S::Client, "status?\r\n"), read(S::Server, "binary\x01"), read(S::Client, "x\r\n")},
         TFraming::LinesCrLf},
        {{read(S::Client, "a\r"), read(S::Client, "b\r")}, TFraming::LinesCr},
        {{read(S::Client, "a\n")}, TFraming::LinesLf},
        // A later read without the line end, or binary text, is not lines.
        {{read(S::Client, "a\r\n"), read(S::Client, "b")}, TFraming::PerRead},
        {{read(S::Client, QByteArray("\x00\x01\r\n", 4))}, TFraming::PerRead},
        {{read(S::Client, QByteArray(20, '\x04'))}, TFraming::PerRead},
        {{}, TFraming::PerRead},
    };
    // Comparing names makes a failure print readable framings; the first read's bytes say which
    // case it was.
    for (const Case& c : cases)
        EXPECT_EQ(TReplayFraming::name(TReplayFraming::detect(c.events)), TReplayFraming::name(c.framing))
            << (c.events.isEmpty() ? "" : c.events.first().bytes.toStdString());
}

TEST(ReplayFraming, NamesAreTheListsEntriesAndUnknownNamesMeanOneReadPerMessage) {
    // Every listed name must map back to itself; "mllp" is taken as an unknown name, which means
    // PerRead.
    for (const QString& name : TReplayFraming::names())
        EXPECT_EQ(TReplayFraming::name(TReplayFraming::fromName(name)), name);
    EXPECT_EQ(TReplayFraming::fromName(QStringLiteral("mllp")), TFraming::PerRead);
}
