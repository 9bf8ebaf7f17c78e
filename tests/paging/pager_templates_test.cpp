/*
 * Checks the shipped pager templates, read by name as lists of lines, and the three ways of
 * turning them into text: CRLF after every line, plain concatenation, or a single line by number.
 * Header templates are pinned byte for byte, image bodies are checked for where their lines break
 * and for the PNG they embed, and envelope forms for the order of their elements and attributes.
 * Unknown names throw TError.
 */
#include "paging/pager_templates.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>

#include "platform/errors.h"

namespace {

const QString kService = QStringLiteral("http://nkgsps.tessaly.example/nkgsps/2009/1.0");

QList<QByteArray> imagesIn(const QString& text) {
    // Collects every ImageData payload in the text; strict decoding makes a bad character fail the
    // PNG checks instead of being skipped.
    static const QRegularExpression data(QStringLiteral("<ImageData>([^<]*)</ImageData>"));
    QList<QByteArray> images;
    for (const QRegularExpressionMatch& match : data.globalMatch(text))
        images << QByteArray::fromBase64(match.captured(1).remove(QStringLiteral("\r\n")).toLatin1(),
                                         QByteArray::AbortOnBase64DecodingErrors);
    return images;
}

}  // namespace

TEST(PagerTemplates, EveryNamedTemplateIsShipped) {
    for (const QString& name : TPagerTemplates::names())
        EXPECT_FALSE(TPagerTemplates::lines(name).isEmpty()) << name.toStdString();
    EXPECT_THROW(TPagerTemplates::lines("MemoNone"), TError);
}

TEST(PagerTemplates, ReadModesDecideTheLineEnds) {
    const QStringList lines = {"ab", "cd"};
    EXPECT_EQ(TPagerTemplates::asText(lines), "ab\r\ncd\r\n");
    EXPECT_EQ(TPagerTemplates::joined(lines), "abcd");
    // Line numbers start at 1; one past the end gives an empty string.
    EXPECT_EQ(TPagerTemplates::oneLine(lines, 2), "cd");
    EXPECT_EQ(TPagerTemplates::oneLine(lines, 3), "");
}

TEST(PagerTemplates, HeaderBlocksAreTheCapturedLines) {
    EXPECT_EQ(
        TPagerTemplates::asText("MemoHttp"),
        "POST / HTTP/1.1\r\n"
        "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; MS Web Services Client Protocol 4.0.30319.42000)\r\n"
        "Content-Type: text/xml; charset=utf-8\r\n"
        "SOAPAction: \"" +
            kService +
            "/SendPagerNotification\"\r\n"
            "Host: 192.168.10.20:8080\r\n"
            "Content-Length: 506\r\n"
            "Expect: 100-continue\r\n"
            "Connection: Keep-Alive\r\n");
    // Pinned as captured, with two trailing spaces on most lines and "charset=utf-8" starting a
    // line of its own.
    EXPECT_EQ(TPagerTemplates::asText("Memohttp2"),
              "POST / HTTP/1.1  \r\nCache-Control: no-cache  \r\nConnection: Keep-Alive  \r\n"
              "Pragma: no-cache  \r\nContent-Type: text/xml; \r\ncharset=utf-8  User-Agent: "
              "MS-WebServices/1.0  \r\n"
              "SOAPAction: \"" +
                  kService +
                  "/SendPagerNotification\"  \r\n"
                  "Content-Length: 5229  \r\nHost: 192.168.10.20:8080\r\n");
}

TEST(PagerTemplates, ImageBodiesBreakInsideTheImageDataWhenReadAsText) {
    for (const char* name : {"MemoAll", "MemoStartVPC"}) {
        const QString text = TPagerTemplates::asText(name);
        const qsizetype start = text.indexOf("<ImageData>");
        const qsizetype end = text.indexOf("</ImageData>");
        ASSERT_GT(start, 0) << name;
        // The very first CRLF falls between the ImageData tags, so the first template line ends
        // inside the image data.
        const qsizetype firstBreak = text.indexOf("\r\n");
        EXPECT_GT(firstBreak, start) << name;
        EXPECT_LT(firstBreak, end) << name;
        // asText ends every line, the last included, so the CRLF count equals the line count.
        EXPECT_EQ(text.count("\r\n"), TPagerTemplates::lines(name).size()) << name;
        EXPECT_GE(TPagerTemplates::lines(name).size(), 2) << name;
        EXPECT_TRUE(text.endsWith("</s:Envelope>\r\n")) << name;
        // 11 is the length of "<ImageData>"; every piece of the data between breaks is at most
        // 1024 characters.
        const QString content = text.mid(start + 11, end - start - 11);
        for (const QString& piece : content.split("\r\n")) EXPECT_LE(piece.size(), 1024) << name;
    }
    // joined drops all breaks, leaving one unbroken line.
    const QString joined = TPagerTemplates::joined("MemoImg");
    EXPECT_FALSE(joined.contains('\r') || joined.contains('\n'));
    EXPECT_TRUE(joined.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope"));
}

TEST(PagerTemplates, EmbeddedPicturesAreOneBitBlackAndWhitePngsOfTheStatedSize) {
    struct Case {
        QString text;
        QSize size;
    };
    const Case cases[] = {
        {TPagerTemplates::joined("MemoImg"), {1001, 250}},
        {TPagerTemplates::asText("MemoAll"), {1001, 250}},
        {TPagerTemplates::asText("MemoStartVPC"), {1001, 250}},
        {TPagerTemplates::oneLine("MemoMonitor", 2), {170, 80}},
    };
    for (const Case& c : cases) {
        const QList<QByteArray> images = imagesIn(c.text);
        ASSERT_EQ(images.size(), 1);
        // Standard 8-byte PNG signature.
        ASSERT_TRUE(images.first().startsWith("\x89PNG\r\n\x1a\n"));
        // IHDR: bit depth 1, colour type 3 (palette).
        EXPECT_EQ(images.first().at(24), 1);
        EXPECT_EQ(images.first().at(25), 3);
        QImage image;
        ASSERT_TRUE(image.loadFromData(images.first(), "PNG"));
        EXPECT_EQ(image.size(), c.size);
        EXPECT_EQ(image.depth(), 1);
        const QList<QRgb> palette = image.colorTable();
        ASSERT_EQ(palette.size(), 2);
        // Only RGB is compared, so the palette's alpha does not matter; entry 0 is black and entry
        // 1 white.
        EXPECT_EQ(qRgb(qRed(palette[0]), qGreen(palette[0]), qBlue(palette[0])), qRgb(0, 0, 0));
        EXPECT_EQ(qRgb(qRed(palette[1]), qGreen(palette[1]), qBlue(palette[1])), qRgb(255, 255, 255));
    }
}

TEST(PagerTemplates, EnvelopeFormsOrderTheirChildrenAndAttributes) {
    const QString sForm = TPagerTemplates::asText("MemoStartVPC");
    // The envelope form puts RequestID before SourceToken and Description before ImageInfo, whose
    // attributes run width, height, bitDepth, format.
    EXPECT_LT(sForm.indexOf("<RequestID>"), sForm.indexOf("<SourceToken>"));
    EXPECT_LT(sForm.indexOf("<Description>"),
              sForm.indexOf("<ImageInfo width=\"1001\" height=\"250\" bitDepth=\"1\" "
                            "format=\"PNG\">"));
    const QString soap = TPagerTemplates::oneLine("MemoMonitor", 2);
    // The SOAP form on MemoMonitor's second line lists the same attributes in reverse order.
    EXPECT_TRUE(soap.contains("<ImageInfo format=\"PNG\" bitDepth=\"1\" height=\"80\" width=\"170\">"));
    EXPECT_LT(soap.indexOf("</ImageInfo><Description>ICU-001|VMX|1|Brady C</Description><SourceToken>ICU-001"
                           "</SourceToken><RequestID>42bcf65c-f758-4475-a35e-5952b6017076</RequestID>"),
              soap.size());
    EXPECT_TRUE(
        soap.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                        "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body>"));
    // The cancel template spells the element RequestId, which requestId does not read, and holds
    // one %1 slot.
    EXPECT_EQ(TPagerTemplates::asText("MemoCancelPagerNotification").count("<RequestId>%1</RequestId>"), 1);
    EXPECT_TRUE(TPagerTemplates::asText("MemoHeartBeat2").contains("<RequestId>Heartbeat</RequestId>"));
}
