/*
 * Checks the two static helpers of TAxisEntry. line puts the hh:mm:ss of a time and " : " in front
 * of a text, and turns CR LF and lone CR into LF. listenPort turns the port text into the port to
 * listen on.
 */
#include "paging/axis_entry.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/errors.h"

namespace {

TEST(AxisEntry, TimeThenTheTextWithItsLineBreaksKept) {
    const QDateTime at(QDate(2022, 9, 6), QTime(14, 5, 33));
    struct Case {
        QString text, line;
    };
    const std::vector<Case> cases = {
        {"ABC", "14:05:33 : ABC"},
        {"one\r\ntwo\r\n", "14:05:33 : one\ntwo\n"},
        {"a\rb\nc", "14:05:33 : a\nb\nc"},
        {"\uFFFD\t ", "14:05:33 : \uFFFD\t "},
    };
    for (const Case& c : cases) EXPECT_EQ(TAxisEntry::line(at, c.text), c.line) << c.text.toStdString();
    // Single-digit hours, minutes and seconds are padded to two digits: 9:03:07 gives 09:03:07.
    EXPECT_EQ(TAxisEntry::line(QDateTime(QDate(2022, 9, 6), QTime(9, 3, 7)), "x"),
              QStringLiteral("09:03:07 : x"));
}

TEST(AxisEntry, PortTextThatIsNoNumberListensOn4567) {
    struct Case {
        QString text;
        int port;  // -1: refused
    };
    // Text that is no number, including empty text, falls back to 4567, while 0 passes through as
    // 0. 99999 is above 65535, the largest TCP port, and is refused with TSocketError.
    for (const Case& c :
         std::vector<Case>{{"9001", 9001}, {"abc", 4567}, {"", 4567}, {"0", 0}, {"99999", -1}}) {
        SCOPED_TRACE(c.text.toStdString());
        if (c.port < 0)
            EXPECT_THROW(TAxisEntry::listenPort(c.text), TSocketError);
        else
            EXPECT_EQ(TAxisEntry::listenPort(c.text), c.port);
    }
}

}  // namespace
