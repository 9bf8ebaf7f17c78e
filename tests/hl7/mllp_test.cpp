/*
 * Checks the HL7 text the MLLP helpers build. The acknowledgement to a query is fixed apart from
 * its time stamp, and a query is recognised by an exact, case-sensitive marker. A received message
 * is answered using the installed clock, and template segments are framed in a fixed way.
 */
#include "hl7/mllp.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include "platform/clock.h"

TEST(Mllp, QueryAcknowledgementIsFixedButForItsTimeStamp) {
    struct Case {
        QDateTime now;
        QString stamp;
    };
    // The stamp is the given date and time as fourteen digits followed by +0200, so 2022-09-06
    // 14:05:33 becomes 20220906140533+0200.
    const Case cases[] = {
        {QDateTime(QDate(2022, 9, 6), QTime(14, 5, 33)), QStringLiteral("20220906140533+0200")},
        {QDateTime(QDate(2023, 1, 2), QTime(23, 59, 9)), QStringLiteral("20230102235909+0200")},
        // A clock in another zone still says "+0200".
        {QDateTime(QDate(2021, 12, 31), QTime(0, 0, 1), QTimeZone::utc()),
         QStringLiteral("20211231000001+0200")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stamp.toStdString());
        EXPECT_EQ(TMllp::queryAcknowledgement(c.now),
                  QStringLiteral("\x0bMSH|^~\\&|eGateway||||") + c.stamp +
                      QStringLiteral("||ACK^R01|1|P|2.6|||AL|NE||UNICODE UTF-8\rMSA|AA|2\r\x1c\r"));
    }
}

TEST(Mllp, QueryMarkerIsMatchedExactly) {
    struct Case {
        const char* received;
        bool query;
    };
    // The marker counts wherever it appears, even in an unframed string or repeated, but only
    // whole and in upper case. A lower-case copy, one missing its last character, or a framed ACK
    // is not a query.
    const Case cases[] = {
        {"\x0bMSH|^~\\&|VANTRIX||||20220906||QRY^Q02|7|P|2.6\r\x1c\r", true},
        {"ACK\rQRY^Q02QRY^Q02", true},
        {"qry^q02", false},
        {"QRY^Q0", false},
        {"\x0bMSH|^~\\&|VANTRIX||||20220906||ACK^R40|7|P|2.6\rMSA|AA|1780\r\x1c\r", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TMllp::isQuery(QString::fromLatin1(c.received)), c.query) << c.received;
}

TEST(Mllp, AQueryIsAnsweredWithTheAcknowledgementStampedNowAnythingElseWithNothing) {
    const QDateTime now(QDate(2022, 9, 6), QTime(14, 5, 33));
    // The answer is compared with one stamped with now, so answerQuery must read its time from
    // this fixed clock while the clock lives. A non-query message gets an empty string.
    const TFixedClock clock(now);
    EXPECT_EQ(TMllp::answerQuery(QStringLiteral("\x0bMSH|^~\\&|V||||1||QRY^Q02|7|P|2.6\r\x1c\r")),
              TMllp::queryAcknowledgement(now));
    EXPECT_EQ(TMllp::answerQuery(QStringLiteral("\x0bMSH|^~\\&|V||||1||ACK^R01|7|P|2.6\r\x1c\r")), QString());
}

TEST(Mllp, TemplateFrameJoinsSegmentsWithCrLfAndEndsCrFsCr) {
    // Segments after the \x0b start are joined by CR LF, and the last is followed by CR, \x1c, CR.
    // An empty list still yields the start byte and that closing trio.
    EXPECT_EQ(TMllp::frame({QStringLiteral("MSH|^~\\&|A"), QStringLiteral("PID|1")}),
              QStringLiteral("\x0bMSH|^~\\&|A\r\nPID|1\r\x1c\r"));
    EXPECT_EQ(TMllp::frame({}), QStringLiteral("\x0b\r\x1c\r"));
}
