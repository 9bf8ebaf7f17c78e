/*
 * Maps the panel's list item strings onto the AES component's enums and applies them. Unrecognised
 * items fall back to 256-bit keys and CBC; padding is PKCS7 only for that exact item.
 * keyCharacters uses the same key length mapping that configure applies, so the two always agree.
 */
#include "devices/cozy_baby_settings.h"

#include "platform/aes_encryption.h"

namespace {

TAESEncryption::TKeyLength keyLengthOf(const QString& item) {
    if (item == QLatin1String("kl128")) return TAESEncryption::TKeyLength::kl128;
    if (item == QLatin1String("kl192")) return TAESEncryption::TKeyLength::kl192;
    return TAESEncryption::TKeyLength::kl256;
}

TAESEncryption::TAESType aTypeOf(const QString& item) {
    if (item == QLatin1String("atCTR")) return TAESEncryption::TAESType::atCTR;
    if (item == QLatin1String("atECB")) return TAESEncryption::TAESType::atECB;
    if (item == QLatin1String("atOFB")) return TAESEncryption::TAESType::atOFB;
    return TAESEncryption::TAESType::atCBC;
}

}  // namespace

int TCozyBabySettings::keyCharacters() const {
    return TAESEncryption::keyBytes(keyLengthOf(keyLength));
}

void TCozyBabySettings::configure(TAESEncryption& aes) const {
    aes.setAType(aTypeOf(aType));
    aes.setKeyLength(keyLengthOf(keyLength));
    // This is an exact match: any other text, including an empty one, turns Unicode off.
    aes.setUnicode(unicode == QLatin1String("Yes Unicode"));
    aes.setKey(key);
    aes.setPaddingMode(padding == QLatin1String("PKCS7") ? TAESEncryption::TPaddingMode::pmPKCS7
                                                         : TAESEncryption::TPaddingMode::pmNone);
}
