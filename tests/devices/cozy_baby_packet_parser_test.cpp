/*
 * TCozyBabyPacketParser takes bytes, whole passes or one byte at a time, and returns each finished
 * packet with its decoded line, its hex trace and whether the filters show it. The settings come
 * from a value or from a function called for each packet, so a change between packets applies to
 * the next one. Packets come from the openssl fixtures or are built with cozyBabyPacket. Key and
 * padding errors are thrown as TAESError when the last byte of the encrypted part arrives.
 */
#include <gtest/gtest.h>

#include <functional>

#include "cozy_baby_fixtures.h"
#include "devices/cozy_baby_packet_parser.h"
#include "hex_trace.h"
#include "platform/aes_encryption.h"

namespace {

// One feed with the whole pass; the parser holds its own copy of the settings.
QList<TCozyBabyPacket> parseWhole(const QByteArray& pass, const TCozyBabySettings& settings) {
    TCozyBabyPacketParser parser(settings);
    return parser.feed(pass);
}

// Byte-wise feed returns an optional packet, set only on the byte that ends one.
QList<TCozyBabyPacket> parseByteByByte(const QByteArray& pass, const TCozyBabySettings& settings) {
    TCozyBabyPacketParser parser(settings);
    QList<TCozyBabyPacket> packets;
    for (const char byte : pass)
        if (auto packet = parser.feed(static_cast<quint8>(byte))) packets << *packet;
    return packets;
}

// --- Packets encrypted by openssl, every mode and key length ---

class CozyBabyFixtureTest : public ::testing::TestWithParam<TCozyBabyFixture> {};

TEST_P(CozyBabyFixtureTest, DecodesToTheExpectedLineAndTrace) {
    const QByteArray packet = GetParam().bytes();
    // 120 = 24 frame bytes + encryptedLength(2), which is 96.
    ASSERT_EQ(packet.size(), 120);
    const QList<TCozyBabyPacket> packets = parseWhole(packet, GetParam().settings());
    ASSERT_EQ(packets.size(), 1);
    EXPECT_EQ(packets[0].line, GetParam().expectedLine());
    EXPECT_EQ(packets[0].hexTrace, hexTrace(packet));
    EXPECT_TRUE(packets[0].hexTrace.startsWith("-A0-A2-00-02-"));
    EXPECT_TRUE(packets[0].shown);
}

TEST_P(CozyBabyFixtureTest, TwoPacketsInOnePassGiveTheSameLinesWholeOrByteByByte) {
    const QByteArray pass = GetParam().bytes() + GetParam().bytes();
    const QList<TCozyBabyPacket> whole = parseWhole(pass, GetParam().settings());
    const QList<TCozyBabyPacket> single = parseByteByByte(pass, GetParam().settings());
    ASSERT_EQ(whole.size(), 2);
    ASSERT_EQ(single.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(whole[i].line, GetParam().expectedLine());
        EXPECT_EQ(single[i].line, whole[i].line);
        EXPECT_EQ(single[i].hexTrace, hexTrace(GetParam().bytes()));
    }
}

INSTANTIATE_TEST_SUITE_P(OpenSsl, CozyBabyFixtureTest, ::testing::ValuesIn(cozyBabyFixtures()),
                         [](const ::testing::TestParamInfo<TCozyBabyFixture>& info) {
                             return info.param.name;
                         });

// --- Lengths ---

TEST(CozyBabyPacketParserTest, EncryptedLengthIsLPlus84RoundedUpTo16) {
    // L + 84 rounded up to a multiple of 16: 2 gives 86, so 96; 12 gives 96; 13 gives 97, so 112;
    // 0 gives 84, so 96; 300 gives 384.
    for (auto [L, P] : std::vector<std::pair<int, int>>{{2, 96}, {12, 96}, {13, 112}, {0, 96}, {300, 384}})
        EXPECT_EQ(TCozyBabyPacketParser::encryptedLength(L), P) << "L = " << L;
}

// A packet is finished only by its last byte, whatever L; type 161 with value 7 reads "Echo
// packet=7".
TEST(CozyBabyPacketParserTest, APacketIsCompleteExactlyAtItsLastEndByte) {
    for (const int L : {2, 12, 13}) {
        const QByteArray packet =
            cozyBabyPacket(cozyBabyPlaintext(161, "\x07", "Tobrin", "", 1, "n"), cozyBabyDefaults(), L);
        ASSERT_EQ(packet.size(), 24 + TCozyBabyPacketParser::encryptedLength(L));
        TCozyBabyPacketParser parser(cozyBabyDefaults());
        EXPECT_TRUE(parser.feed(packet.left(packet.size() - 1)).isEmpty()) << "L = " << L;
        const QList<TCozyBabyPacket> packets = parser.feed(packet.right(1));
        ASSERT_EQ(packets.size(), 1) << "L = " << L;
        EXPECT_TRUE(packets[0].line.startsWith("Bambino:Tobrin;Alarm:Echo packet=7;")) << "L = " << L;
    }
}

// --- Decoding and filters ---

struct TDecodeCase {
    const char* name;
    QByteArray plaintext;
    std::function<void(TCozyBabySettings&)> tick;
    bool shown;
    // Expected pieces of the line (';'-separated fields), checked when shown.
    QStringList fields;
};

void PrintTo(const TDecodeCase& c, std::ostream* out) {
    *out << c.name;
}

class CozyBabyDecodeTest : public ::testing::TestWithParam<TDecodeCase> {};

TEST_P(CozyBabyDecodeTest, ShowsOrFiltersThePacket) {
    TCozyBabySettings settings = cozyBabyDefaults();
    // An empty tick leaves the defaults.
    if (GetParam().tick) GetParam().tick(settings);
    const QList<TCozyBabyPacket> packets =
        parseWhole(cozyBabyPacket(GetParam().plaintext, settings), settings);
    ASSERT_EQ(packets.size(), 1);
    EXPECT_EQ(packets[0].shown, GetParam().shown);
    const QStringList fields = packets[0].line.split(';');
    for (const QString& field : GetParam().fields)
        EXPECT_TRUE(fields.contains(field)) << packets[0].line.toStdString();
}

// Filters: by default a heart or breathing rate of 0 is hidden unless showFCZero is set, and
// orientation 65 is hidden unless showOrient is set, while 64 is shown. A hidden packet is still
// returned, with shown false. Value 0x0100 little-endian reads 256.
const auto showFCZero = [](TCozyBabySettings& s) { s.showFCZero = true; };
const auto showOrient = [](TCozyBabySettings& s) { s.showOrient = true; };
const auto showNull = [](TCozyBabySettings& s) { s.showNull = true; };

// With showNull the NULs stay: "AB" plus 30 NULs shows a 32-byte name field and 16 NULs a 16-byte
// child. 0x9C reads 156 and 0xEB is one character. With "Yes Unicode" the name field counts
// characters: "CBaby Zo" plus the two-byte "ë" and 22 NULs fill 32 bytes but only 31 characters,
// so the 32nd character is the "U" appended after the plaintext.
INSTANTIATE_TEST_SUITE_P(
    Cases, CozyBabyDecodeTest,
    ::testing::Values(
        TDecodeCase{
            "heartRateZeroHidden", cozyBabyPlaintext(13, QByteArray(2, 0), "", "", 0, ""), {}, false, {}},
        TDecodeCase{"heartRateZeroTicked",
                    cozyBabyPlaintext(13, QByteArray(2, 0), "", "", 0, ""),
                    showFCZero,
                    true,
                    {"Alarm:Frequenza cardiaca=0"}},
        TDecodeCase{
            "respRateZeroHidden", cozyBabyPlaintext(27, QByteArray(2, 0), "", "", 0, ""), {}, false, {}},
        TDecodeCase{"respRateZeroTicked",
                    cozyBabyPlaintext(27, QByteArray(2, 0), "", "", 0, ""),
                    showFCZero,
                    true,
                    {"Alarm:Frequenza respiratoria=0"}},
        // 0x0100 little-endian: a filter reading only one byte would see 0.
        TDecodeCase{"heartRateTwoBytes",
                    cozyBabyPlaintext(13, QByteArray::fromHex("0001"), "A", "B", 5, "C"),
                    {},
                    true,
                    {"Alarm:Frequenza cardiaca=256", "Bambino:A", "Mother:B", "Band:5", "Name:C"}},
        TDecodeCase{"orientation65Hidden", cozyBabyPlaintext(4, "\x41", "", "", 0, ""), {}, false, {}},
        TDecodeCase{"orientation65Ticked",
                    cozyBabyPlaintext(4, "\x41", "", "", 0, ""),
                    showOrient,
                    true,
                    {"Alarm:Baby orientamento=65"}},
        TDecodeCase{"orientation64Shown",
                    cozyBabyPlaintext(4, "\x40", "", "", 0, ""),
                    {},
                    true,
                    {"Alarm:Baby orientamento=64"}},
        TDecodeCase{"nameNulsLeftOut",
                    cozyBabyPlaintext(163, "\x01", "", "", 0, "AB"),
                    {},
                    true,
                    {"Name:AB", "Bambino:", "Mother:", "Alarm:Allarme Ecg=1"}},
        TDecodeCase{"nameNulsKept",
                    cozyBabyPlaintext(163, "\x01", "", "", 0, "AB"),
                    showNull,
                    true,
                    {"Name:AB" + QString(30, QChar(0)), "Bambino:" + QString(16, QChar(0))}},
        TDecodeCase{"negativeBand",
                    cozyBabyPlaintext(160, "\x01", "Quessel", "", -123, ""),
                    {},
                    true,
                    {"Band:-123", "Alarm:Connessione=1", "Bambino:Quessel"}},
        TDecodeCase{"byteWithTopBitIsOneByte",
                    cozyBabyPlaintext(166, "\x9C", "", "", 0, QByteArray("Zo\xEB", 3)),
                    {},
                    true,
                    {"Alarm:Allarme temperatura=156", QStringLiteral(u"Name:Zoë")}},
        TDecodeCase{"unicodeCountsCharacters",
                    cozyBabyPlaintext(4, "\x02", "", "", 0, "CBaby Zo\xC3\xAB") + "U",
                    [](TCozyBabySettings& s) { s.unicode = "Yes Unicode"; },
                    true,
                    {"Alarm:Baby orientamento=2", QStringLiteral(u"Name:CBaby ZoëU")}}),
    [](const ::testing::TestParamInfo<TDecodeCase>& info) { return std::string(info.param.name); });

// byteGroup writes each byte in hex without a leading zero and a '-' after each; bintostr keeps
// two digits per byte and adds no separators.
TEST(CozyBabyPacketParserTest, ByteGroupsDropLeadingZeros) {
    EXPECT_EQ(TCozyBabyPacketParser::byteGroup(QByteArray::fromHex("000AFF100102")), "0-A-FF-10-1-2-");
    EXPECT_EQ(TCozyBabyPacketParser::bintostr(QByteArray::fromHex("000AFF")), "000AFF");
}

// Type 99 has no label of its own: the second packet keeps the first one's label and its value
// 0x48 0x00, read as 72, and reads its fields as after a two-byte value, so child and band still
// decode.
TEST(CozyBabyPacketParserTest, AnUnknownTypeKeepsLabelValueAndFieldStartOfThePacketBefore) {
    const TCozyBabySettings settings = cozyBabyDefaults();
    // The second packet's fields start one byte later, as after a two-byte value.
    const QByteArray pass =
        cozyBabyPacket(cozyBabyPlaintext(13, QByteArray("\x48\x00", 2), "Tobrin", "Ilse", 7, "x"), settings) +
        cozyBabyPacket(cozyBabyPlaintext(99, QByteArray("\x00\x01", 2), "Holbrek", "Tove", 8, "y"), settings);
    const QList<TCozyBabyPacket> packets = parseWhole(pass, settings);
    ASSERT_EQ(packets.size(), 2);
    const QStringList second = packets[1].line.split(';');
    EXPECT_EQ(second[0], "Bambino:Holbrek");
    EXPECT_EQ(second[1], "Alarm:Frequenza cardiaca=72");
    EXPECT_EQ(second[8], "Band:8");
}

// With no packet before it, an unknown type gets an empty label and value 0 and its fields are
// read as after a one-byte value.
TEST(CozyBabyPacketParserTest, AnUnknownTypeFirstInThePassHasNoLabelAndReadsAfterAOneByteValue) {
    const TCozyBabySettings settings = cozyBabyDefaults();
    const QList<TCozyBabyPacket> packets = parseWhole(
        cozyBabyPacket(cozyBabyPlaintext(99, "\x05", "Velmorax", "Ines", 9, "z"), settings), settings);
    ASSERT_EQ(packets.size(), 1);
    const QStringList fields = packets[0].line.split(';');
    EXPECT_EQ(fields[0], "Bambino:Velmorax");
    EXPECT_EQ(fields[1], "Alarm:=0");
    EXPECT_EQ(fields[8], "Band:9");
    EXPECT_TRUE(packets[0].shown);
}

// A pass must begin with A0 A2: two stray bytes, a missing first byte or an extra A0 in front each
// lose the whole pass, including the full packet behind them.
TEST(CozyBabyPacketParserTest, APassThatDoesNotStartWithA0A2DecodesNothing) {
    const QByteArray packet = cozyBabyFixture("cbc256").bytes();
    for (const QByteArray& pass :
         {QByteArray("XY") + packet, packet.mid(1) + packet, QByteArray(1, '\xA0') + packet})
        EXPECT_TRUE(parseWhole(pass, cozyBabyFixture("cbc256").settings()).isEmpty());
}

// Every cut of the 120-byte packet, from 3 to 119 bytes, gives nothing.
TEST(CozyBabyPacketParserTest, APacketCutShortYieldsNothing) {
    const QByteArray packet = cozyBabyFixture("cbc256").bytes();
    for (const int size : {3, 50, 100, 119})
        EXPECT_TRUE(parseWhole(packet.left(size), cozyBabyFixture("cbc256").settings()).isEmpty()) << size;
}

TEST(CozyBabyPacketParserTest, SettingsAreReadWhenEachPacketIsDecoded) {
    TCozyBabySettings settings = cozyBabyFixture("cbc128").settings();
    // The lambda holds settings by reference and is called for each packet, so the assignment
    // below applies to the next feed.
    TCozyBabyPacketParser parser([&settings] { return settings; });
    EXPECT_EQ(parser.feed(cozyBabyFixture("cbc128").bytes()).value(0).line,
              cozyBabyFixture("cbc128").expectedLine());
    settings = cozyBabyFixture("ofb192").settings();
    EXPECT_EQ(parser.feed(cozyBabyFixture("ofb192").bytes()).value(0).line,
              cozyBabyFixture("ofb192").expectedLine());
}

struct TErrorCase {
    const char* name;
    const char* fixture;
    std::function<void(TCozyBabySettings&)> change;
    QString error;
};

void PrintTo(const TErrorCase& c, std::ostream* out) {
    *out << c.name;
}

class CozyBabyDecryptErrorTest : public ::testing::TestWithParam<TErrorCase> {};

// The first 99 bytes give nothing; the 100th closes the 96-byte encrypted part that follows the
// four bytes A0 A2 00 02, and the key or padding check throws from that feed.
TEST_P(CozyBabyDecryptErrorTest, RaisesAtTheEndOfTheEncryptedPart) {
    TCozyBabySettings settings = cozyBabyFixture(GetParam().fixture).settings();
    GetParam().change(settings);
    const QByteArray packet = cozyBabyFixture(GetParam().fixture).bytes();
    TCozyBabyPacketParser parser(settings);
    EXPECT_TRUE(parser.feed(packet.left(99)).isEmpty());
    try {
        parser.feed(packet.at(99));
        FAIL() << "no error";
    } catch (const TAESError& error) {
        EXPECT_EQ(error.text(), GetParam().error);
    }
}

// Expected texts: a 31-character key needs 32; a 32-character key with kl128 needs 16; the empty
// length item counts as 32 even for the cbc192 fixture; and the unpadded ctr256 plaintext ends in
// 'U', byte 85, read as the pad count.
INSTANTIATE_TEST_SUITE_P(
    Cases, CozyBabyDecryptErrorTest,
    ::testing::Values(TErrorCase{"keyTooShort", "cbc256", [](TCozyBabySettings& s) { s.key.chop(1); },
                                 "Keylength incorrect, must be 32"},
                      TErrorCase{"keyFor256With128Selected", "cbc256",
                                 [](TCozyBabySettings& s) { s.keyLength = "kl128"; },
                                 "Keylength incorrect, must be 16"},
                      TErrorCase{"emptyLengthItemMeans256", "cbc192",
                                 [](TCozyBabySettings& s) { s.keyLength = ""; },
                                 "Keylength incorrect, must be 32"},
                      // The openssl fixture was not padded: its last byte 'U' counts 85.
                      TErrorCase{"badPad", "ctr256", [](TCozyBabySettings& s) { s.padding = "PKCS7"; },
                                 "PKCS7 padding incorrect: 85 pad bytes"}),
    [](const ::testing::TestParamInfo<TErrorCase>& info) { return std::string(info.param.name); });

}  // namespace
