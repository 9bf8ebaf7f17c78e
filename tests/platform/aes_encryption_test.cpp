/*
 * Checks TAESEncryption against fixed ciphertexts for CBC, CTR, ECB and OFB with 128, 192 and
 * 256-bit keys, in both directions, and then checks its PKCS7 padding, its UTF-8 text decoding and
 * its error messages. Each parameterised case sets type, key length and key before calling encrypt
 * or decrypt. In every mode except ECB, the 16-byte vector is put in front of the data passed to
 * encrypt and is expected at the front of the ciphertext. AESSettingsTest relies on the defaults
 * of CBC, 256 bits and no padding.
 */
#include <gtest/gtest.h>

#include "platform/aes_encryption.h"

// The ciphertexts below were made with the openssl command line (OpenSSL 3.0), e.g.
//   openssl enc -e -aes-256-cbc -nopad -K <key as hex> -iv F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF
// and, for the padded cases, the same without -nopad. The vector leads the data as the
// component expects it; ECB has none.

namespace {

using TType = TAESEncryption::TAESType;
using TLength = TAESEncryption::TKeyLength;
using TPadding = TAESEncryption::TPaddingMode;

const QByteArray kVector = QByteArray::fromHex("F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF");
// The text is 50 bytes, and the vector tests use only its first 48, three whole blocks, so no
// padding is needed.
const QByteArray kPlain = "Cozy Baby: three blocks of text for the AES tests.";

// Each key has exactly the character count its length demands: 16, 24 and 32.
QString keyFor(TLength length) {
    switch (length) {
        case TLength::kl128:
            return QStringLiteral(u"Clé-de-test-1234");  // é goes in as the single byte E9
        case TLength::kl192:
            return QStringLiteral("twenty-four-byte-key-xyz");
        case TLength::kl256:
            return QStringLiteral("97531864209753186420975318642097");
    }
    // Reached only for a value outside the three enumerators; it gives an empty key.
    return {};
}

struct TVector {
    const char* name;
    TType type;
    TLength length;
    const char* data;
};

class AESVectorTest : public ::testing::TestWithParam<TVector> {
protected:
    void SetUp() override {
        fAes.setAType(GetParam().type);
        fAes.setKeyLength(GetParam().length);
        fAes.setKey(keyFor(GetParam().length));
    }
    TAESEncryption fAes;
};

TEST_P(AESVectorTest, DecryptsWhatOpenSslEncrypted) {
    // The expected plaintext has no vector: decrypt drops the leading 16 bytes in the modes that
    // have one.
    EXPECT_EQ(fAes.decrypt(QByteArray::fromHex(GetParam().data)), kPlain.left(48));
}

TEST_P(AESVectorTest, EncryptsAsOpenSslDoes) {
    // ECB encrypts the 48 bytes alone, and the other modes encrypt 64 bytes with the vector first.
    // The result is compared as upper-case hex, so a CBC case holds 128 hex digits: 16 vector
    // bytes plus 48 ciphertext bytes.
    const QByteArray input = GetParam().type == TType::atECB ? kPlain.left(48) : kVector + kPlain.left(48);
    EXPECT_EQ(fAes.encrypt(input).toHex().toUpper(), QByteArray(GetParam().data));
}

INSTANTIATE_TEST_SUITE_P(
    EveryModeAndKeyLength, AESVectorTest,
    ::testing::Values(TVector{"cbc128", TType::atCBC, TLength::kl128,
                              "F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFFDB2ADFAA907DFB102FFF3768F0192240ADBE72C469A7AF"
                              "0E47D9D9CE99D42FB8A89626"
                              "253922536BF8ED6172428BEB8A"},
                      TVector{"cbc192", TType::atCBC, TLength::kl192,
                              "F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFFAA86A35F7C74E1EB4EA7E10E35FFA4CA1ED95379B4D8CB"
                              "13A006898D842BD8594A360C"
                              "F3F0EC0144E4B79A59AAF1A4E7"},
                      TVector{"cbc256", TType::atCBC, TLength::kl256,
                              "F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF329D58414E924E00C7B178942CBB99EE2ABB33055D81B0"
                              "BAD65A2CE5EE074BC8AC465E"
                              "8B03FA3A7E3BA596AC4703BFBB"},
                      // The counter's low bytes are FE FF: the second block needs the carry.
                      TVector{"ctr128", TType::atCTR, TLength::kl128,
                              "F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF93FCE460930AB8A6FCE53FCDF9CD62B20806391BA31FCD"
                              "C4498D9B3FD2DA259266E948"
                              "B2B93521EFB07E2BE773155E74"},
                      TVector{"ctr192", TType::atCTR, TLength::kl192,
                              "F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF277E9CCC69E63CA4C838366DC7598C5A006139DAD19864"
                              "517C0A1263DFBF7C3F5F5AC2"
                              "8D12660B4513817B6BC2D243D6"},
                      TVector{"ctr256", TType::atCTR, TLength::kl256,
                              "F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF725FFD7F62CBB08C89A26A06C1E74E58F22D2E507872FE"
                              "FD3D936395DFFCA2AA4A9AEE"
                              "5781C36D2AE15B5D79206D596F"},
                      TVector{"ecb128", TType::atECB, TLength::kl128,
                              "3D46C66E56F1082FE0128838AEC840E877F06034A3BF535522CD2A944133B61B8186227AAD6ACC"
                              "B4D2EB379FDE25DC3C"},
                      TVector{"ecb192", TType::atECB, TLength::kl192,
                              "CA703A054F90628CC575A14707ADB30282805E41D4FEC163522D8DFDD11F6C664177598876CF22"
                              "1EA5EB9F87A8865AB4"},
                      TVector{"ecb256", TType::atECB, TLength::kl256,
                              "FED08445335880522C9475A9B0BAB8FC1AB27624C75EB8FFC6952CA7A481B2F7CAC82F50BA8C38"
                              "1B5E48E68F4C02253A"},
                      TVector{"ofb128", TType::atOFB, TLength::kl128,
                              "F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF93FCE460930AB8A6FCE53FCDF9CD62B259D1958F88DF33"
                              "EF1C335C8FAD24B6765D33DE"
                              "31D900CB9332903822FC77FABF"},
                      TVector{"ofb192", TType::atOFB, TLength::kl192,
                              "F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF277E9CCC69E63CA4C838366DC7598C5A43DFAC606DD459"
                              "91C89B654D592F37C58CE56B"
                              "62AF2570E0A7CC6A79245A81FB"},
                      TVector{"ofb256", TType::atOFB, TLength::kl256,
                              "F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF725FFD7F62CBB08C89A26A06C1E74E5813D3440AB1492B"
                              "0C5E04517F7ACB22F518BA7C"
                              "170B1992B9975CAC0392EF51F2"}),
    [](const ::testing::TestParamInfo<TVector>& info) { return std::string(info.param.name); });

class AESSettingsTest : public ::testing::Test {
protected:
    AESSettingsTest() { fAes.setKey(keyFor(TLength::kl256)); }
    TAESEncryption fAes;  // CBC, 256 bits, no padding: the component's defaults
};

TEST_F(AESSettingsTest, Pkcs7RemovesThePadThatOpenSslAdded) {
    const QByteArray data = QByteArray::fromHex(
        "F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF9A8D672FB28277DB61C555B7BE056F9D436102DC06A7046B9DDFB09BE1B5D969");
    // With no padding mode, decrypt returns the twelve 0x0C bytes that pad the 20-byte text to 32.
    // After switching to pmPKCS7 those bytes are removed, and encrypt adds them back, reproducing
    // the data byte for byte.
    EXPECT_EQ(fAes.decrypt(data), QByteArray("twenty bytes of text") + QByteArray(12, '\x0C'));
    fAes.setPaddingMode(TPadding::pmPKCS7);
    EXPECT_EQ(fAes.decrypt(data), QByteArray("twenty bytes of text"));
    EXPECT_EQ(fAes.encrypt(kVector + "twenty bytes of text"), data);
}

TEST_F(AESSettingsTest, UnicodeDecodesTheResultAsUtf8) {
    const QByteArray data =
        QByteArray::fromHex("F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF3229B411647A30CEC867ABDC31A3B45A");
    fAes.setPaddingMode(TPadding::pmPKCS7);
    fAes.setUnicode(true);
    // With unicode on, decryptText reads the bytes as UTF-8. With it off, each byte becomes one
    // character, so the two bytes of è show as "Ã¨".
    EXPECT_EQ(fAes.decryptText(data), QStringLiteral(u"Neonato è"));
    fAes.setUnicode(false);
    EXPECT_EQ(fAes.decryptText(data), QStringLiteral(u"Neonato Ã¨"));
}

// Each case names every setting because the test builds a fresh component per case; error is the
// exact text TAESError must carry.
struct TBadCase {
    const char* name;
    TType type;
    TLength length;
    QString key;
    TPadding padding;
    QByteArray data;
    QString error;
};

class AESErrorTest : public ::testing::TestWithParam<TBadCase> {};

TEST_P(AESErrorTest, RaisesWithTheReason) {
    TAESEncryption aes;
    aes.setAType(GetParam().type);
    aes.setKeyLength(GetParam().length);
    aes.setKey(GetParam().key);
    aes.setPaddingMode(GetParam().padding);
    try {
        aes.decrypt(GetParam().data);
        FAIL() << "no error";
    } catch (const TAESError& error) {
        // The whole message must match, numbers included.
        EXPECT_EQ(error.text(), GetParam().error);
    }
}

// A block whose last plaintext byte is 0x11, one more than a pad can count.
QByteArray padCountSeventeen() {
    // Encrypts with the defaults, CBC, 256 bits and no padding, so the block only fails once the
    // error case turns PKCS7 on for decrypting.
    TAESEncryption aes;
    aes.setKey(keyFor(TLength::kl256));
    return aes.encrypt(kVector + QByteArray(15, 'x') + '\x11');
}

// The key cases pass keys of 31 characters for 32, 32 for 24 and 24 for 16, in three different
// modes. The short case gives CTR 15 bytes, one fewer than the vector. partBlock gives the vector
// plus 17 bytes, and its message counts only the 17 after the vector.
INSTANTIATE_TEST_SUITE_P(
    BadKeysAndData, AESErrorTest,
    ::testing::Values(
        TBadCase{"key31for256", TType::atCBC, TLength::kl256, QString(31, 'k'), TPadding::pmNone,
                 kVector + QByteArray(16, 0), QStringLiteral("Keylength incorrect, must be 32")},
        TBadCase{"key32for192", TType::atECB, TLength::kl192, QString(32, 'k'), TPadding::pmNone,
                 QByteArray(16, 0), QStringLiteral("Keylength incorrect, must be 24")},
        TBadCase{"key24for128", TType::atOFB, TLength::kl128, QString(24, 'k'), TPadding::pmNone,
                 kVector + QByteArray(16, 0), QStringLiteral("Keylength incorrect, must be 16")},
        TBadCase{"padSeventeen", TType::atCBC, TLength::kl256, keyFor(TLength::kl256), TPadding::pmPKCS7,
                 padCountSeventeen(), QStringLiteral("PKCS7 padding incorrect: 17 pad bytes")},
        TBadCase{"noRoomForTheVector", TType::atCTR, TLength::kl256, keyFor(TLength::kl256), TPadding::pmNone,
                 QByteArray(15, 0), QStringLiteral("Data too short: the first 16 bytes are the vector")},
        TBadCase{"partBlock", TType::atCBC, TLength::kl256, keyFor(TLength::kl256), TPadding::pmNone,
                 kVector + QByteArray(17, 0), QStringLiteral("Data length 17 is not a multiple of 16")}),
    [](const ::testing::TestParamInfo<TBadCase>& info) { return std::string(info.param.name); });

}  // namespace
