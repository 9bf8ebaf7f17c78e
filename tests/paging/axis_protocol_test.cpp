/*
 * Checks TAxisProtocol::line. It puts the hh:mm:ss of the given time and " : " before the text,
 * turns CR LF and lone CR into LF, and passes every other character through unchanged.
 */
#include "paging/axis_protocol.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/errors.h"

namespace {

TEST(AxisProtocol, TimeThenTheTextWithItsLineBreaksKept) {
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
    for (const Case& c : cases) EXPECT_EQ(TAxisProtocol::line(at, c.text), c.line) << c.text.toStdString();
    EXPECT_EQ(TAxisProtocol::line(QDateTime(QDate(2022, 9, 6), QTime(9, 3, 7)), "x"),
              QStringLiteral("09:03:07 : x"));
}

}  // namespace
