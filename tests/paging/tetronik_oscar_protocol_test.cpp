/*
 * Checks the pure ESPA-X answer logic: the fixed header and three canned success documents, how a
 * request text picks one of them, how group and message are cut out of a page request, and how a
 * page becomes an alarm-list line. The functions are called statically, so each case is a direct
 * call compared with its expected value.
 */
#include "paging/tetronik_oscar_protocol.h"

#include <gtest/gtest.h>

#include "platform/errors.h"

namespace {

// Twenty hex digits, so the ten bytes every reply begins with.
const QByteArray kHeader = QByteArray::fromHex("4558000002000000008F");

const QByteArray kLogin =
    R"(<?xml version="1.0" encoding="utf-8"?><ESPA-X version="1.00" timestamp="2008-05-05T10:24:00" )"
    R"(xmlns="http://ns.espa-x.org/espa-x" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" )"
    R"(xsi:schemaLocation=" http://ns.espa-x.org/espa-x http://schema.espa-x.org/espa-x100.xsd="> )"
    R"(<RSP.LOGIN invokeID="0" sessionID="468013572"> <RSP-CODE>200</RSP-CODE> <RSP-REASON>OK</RSP-REASON> )"
    R"(<LI-SERVER>Dodev Arezev Aredav Ireve</LI-SERVER> </RSP.LOGIN> </ESPA-X>)";

// Padded with 73 spaces so the document is exactly the 500 bytes the size check below requires.
const QByteArray kHeartbeat =
    R"(<?xml version="1.0" encoding="UTF-8"?> <ESPA-X version="1.00" timestamp="2018-01-26T09:53:20" )"
    R"(xmlns="http://ns.espa-x.org/espa-x" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" )"
    R"(xsi:schemaLocation="http://ns.espa-x.org/espa-x http://schema.espa-x.org/espa-x100.xsd"> )"
    R"(<RSP.HEARTBEAT invokeID="2798" sessionID="2019031108450710.40.12.2075126"> <RSP-CODE>200</RSP-CODE> )"
    R"(<RSP-REASON>OK</RSP-REASON> </RSP.HEARTBEAT> </ESPA-X>)" +
    QByteArray(73, ' ');

// Padded with 44 spaces to the same 500 bytes.
const QByteArray kPageStart =
    R"(<?xml version="1.0" encoding="UTF-8"?> <ESPA-X version="1.00" timestamp="2018-01-26T09:52:23" )"
    R"(xmlns="http://ns.espa-x.org/espa-x" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" )"
    R"(xsi:schemaLocation="http://ns.espa-x.org/espa-x http://schema.espa-x.org/espa-x100.xsd"> )"
    R"(<RSP.P-START invokeID="2796" sessionID="2019031108450710.40.12.2075126"> <SP-PR-TAN>281951176</SP-PR-TAN> )"
    R"(<RSP-CODE>200</RSP-CODE> <RSP-REASON>OK</RSP-REASON> </RSP.P-START> </ESPA-X>)" +
    QByteArray(44, ' ');

const QString kPage = QStringLiteral(
    "<ESPA-X><REQ.P-START invokeID=\"7\"><CP-GROUPID>G-12</CP-GROUPID><CP-TEXTMSG>Bed 4 SpO2 low</CP-TEXTMSG>"
    "</REQ.P-START></ESPA-X>");

}  // namespace

TEST(TetronikOscarProtocol, DocumentsAreTheFixedSuccessAnswers) {
    EXPECT_EQ(TTetronikOscarProtocol::header(), kHeader);
    EXPECT_EQ(TTetronikOscarProtocol::loginDocument(), kLogin);
    // The login document alone is not padded; its 445 bytes plus header and line end give the 457
    // the panel test reads.
    EXPECT_EQ(TTetronikOscarProtocol::loginDocument().size(), 445);
    EXPECT_EQ(TTetronikOscarProtocol::heartbeatDocument(), kHeartbeat);
    EXPECT_EQ(TTetronikOscarProtocol::heartbeatDocument().size(), 500);
    EXPECT_EQ(TTetronikOscarProtocol::pageStartDocument(), kPageStart);
    EXPECT_EQ(TTetronikOscarProtocol::pageStartDocument().size(), 500);
}

// Precedence goes by marker, not by position in the text: page start beats heartbeat, which beats
// login, wherever each occurs. Matching is case-sensitive, and a text with no known marker, or an
// empty one, gives an empty reply and no page.
TEST(TetronikOscarProtocol, LastMarkerFoundChoosesTheReply) {
    const struct {
        QString message;
        QByteArray reply;
        bool page;
    } cases[] = {
        {"<REQ.LOGIN invokeID=\"0\"/>", kHeader + kLogin, false},
        {"xxREQ.HEARTBEATxx", kHeader + kHeartbeat, false},
        {kPage, kHeader + kPageStart, true},
        {"REQ.HEARTBEAT REQ.LOGIN", kHeader + kHeartbeat, false},
        {"REQ.P-START REQ.HEARTBEAT REQ.LOGIN", kHeader + kPageStart, true},
        {"req.login req.heartbeat Req.P-Start", {}, false},
        {"REQ.LOGOUT", {}, false},
        {{}, {}, false},
    };
    for (const auto& c : cases) {
        const TEspaxAnswer answer = TTetronikOscarProtocol::GetResponse(c.message);
        EXPECT_EQ(answer.reply, c.reply) << c.message.toStdString();
        EXPECT_EQ(answer.page.has_value(), c.page) << c.message.toStdString();
    }
    // The page is parsed from the same message, so its group can be read straight from the answer.
    EXPECT_EQ(TTetronikOscarProtocol::GetResponse(kPage).page->groupId, "G-12");
}

TEST(TetronikOscarProtocol, PageFieldsAreReadUpToTheNextTag) {
    const struct {
        QString message;
        QString group, text;
    } cases[] = {
        {kPage, "G-12", "Bed 4 SpO2 low"},
        // Text before group: the text is looked for only after the group.
        {"<REQ.P-START><CP-TEXTMSG>Hi</CP-TEXTMSG><CP-GROUPID>7</CP-GROUPID></REQ.P-START>", "7", ">"},
        // No group element: the 12th character on, up to the next "<".
        {"<REQ.P-START>abc<CP-TEXTMSG>Hi</CP-TEXTMSG>", "T>abc", "Hi"},
        {"REQ.P-START", "", ""},
        {"<CP-GROUPID>5", "", ""},
    };
    // In the third case '<REQ.P-START>' has 'T' at index 11, so the group reads 'T>abc' up to the
    // '<' of the text tag; the last two cases have nothing to read before a following '<' and give
    // empty fields.
    for (const auto& c : cases) {
        const TEspaxPage page = TTetronikOscarProtocol::ParseAlarm(c.message);
        EXPECT_EQ(page.groupId, c.group) << c.message.toStdString();
        EXPECT_EQ(page.text, c.text) << c.message.toStdString();
    }
}

// The time is written as hh:mm:ss with leading zeros, then 'MSG = ' and the text, then ' Group ID
// = ' and the group; the date is dropped.
TEST(TetronikOscarProtocol, PageListLine) {
    EXPECT_EQ(
        TTetronikOscarProtocol::pageListLine(QDateTime(QDate(2022, 9, 6), QTime(7, 5, 3)), {"G1", "Call"}),
        "07:05:03 MSG = Call Group ID = G1");
}
