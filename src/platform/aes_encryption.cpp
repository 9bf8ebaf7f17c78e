/*
 * Encrypts and decrypts with AES through OpenSSL's EVP interface, doing PKCS7 padding itself. Both
 * encrypt and decrypt go through run, which checks the key length, splits the 16-byte vector off
 * the data for every mode but ECB, runs one cipher context with OpenSSL's padding turned off, and
 * on encryption puts the vector back in front of the output. The key is kept as bytes and wiped
 * when it is replaced and when the object is destroyed.
 */
#include "platform/aes_encryption.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <memory>

#include "platform/win1252.h"

namespace {

// Picks the OpenSSL cipher for mode and key length; any length other than 128 or 192 gets the
// 256-bit cipher, and nullptr is reached only for a mode outside the four cases.
const EVP_CIPHER* cipherFor(TAESEncryption::TAESType type, TAESEncryption::TKeyLength length) {
    using T = TAESEncryption::TAESType;
    using L = TAESEncryption::TKeyLength;
    switch (type) {
        case T::atECB:
            return length == L::kl128   ? EVP_aes_128_ecb()
                   : length == L::kl192 ? EVP_aes_192_ecb()
                                        : EVP_aes_256_ecb();
        case T::atCBC:
            return length == L::kl128   ? EVP_aes_128_cbc()
                   : length == L::kl192 ? EVP_aes_192_cbc()
                                        : EVP_aes_256_cbc();
        case T::atOFB:
            return length == L::kl128   ? EVP_aes_128_ofb()
                   : length == L::kl192 ? EVP_aes_192_ofb()
                                        : EVP_aes_256_ofb();
        case T::atCTR:
            return length == L::kl128   ? EVP_aes_128_ctr()
                   : length == L::kl192 ? EVP_aes_192_ctr()
                                        : EVP_aes_256_ctr();
    }
    return nullptr;
}

// Reports the oldest queued OpenSSL error, or "unknown error" when the queue is empty, and empties
// the queue so a later failure does not report a stale entry.
[[noreturn]] void openSslFailed() {
    const unsigned long code = ERR_get_error();
    char text[256] = "unknown error";
    if (code != 0) ERR_error_string_n(code, text, sizeof text);
    ERR_clear_error();
    throw TAESError(QStringLiteral("AES failed: %1").arg(QString::fromLatin1(text)));
}

// Lets unique_ptr free the cipher context on every way out of run, the throws of openSslFailed
// included.
struct TContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

}  // namespace

TAESEncryption::~TAESEncryption() {
    // The key should not linger in freed memory.
    if (!fKey.isEmpty()) OPENSSL_cleanse(fKey.data(), static_cast<size_t>(fKey.size()));
}

void TAESEncryption::setKey(const QString& key) {
    // The old key bytes are overwritten before the new key takes their place.
    if (!fKey.isEmpty()) OPENSSL_cleanse(fKey.data(), static_cast<size_t>(fKey.size()));
    fKey = TWin1252::encode(key);
}

int TAESEncryption::keyBytes(TKeyLength length) {
    switch (length) {
        case TKeyLength::kl128:
            return 16;
        case TKeyLength::kl192:
            return 24;
        case TKeyLength::kl256:
            return 32;
    }
    // Reached only for a value outside the three lengths.
    return 32;
}

QByteArray TAESEncryption::decrypt(const QByteArray& data) const {
    QByteArray plain = run(data, false);
    if (fPaddingMode == TPaddingMode::pmPKCS7 && !plain.isEmpty()) {
        // The last plaintext byte gives the pad length: a last byte of 0x04 removes four bytes,
        // and anything above 16 or longer than the plaintext is refused.
        const int count = static_cast<quint8>(plain.back());
        if (count > kBlockSize || count > plain.size())
            throw TAESError(QStringLiteral("PKCS7 padding incorrect: %1 pad bytes").arg(count));
        plain.chop(count);
    }
    return plain;
}

QString TAESEncryption::decryptText(const QByteArray& data) const {
    const QByteArray plain = decrypt(data);
    return fUnicode ? QString::fromUtf8(plain) : TWin1252::decode(plain);
}

QByteArray TAESEncryption::encrypt(const QByteArray& data) const {
    if (fPaddingMode == TPaddingMode::pmNone) return run(data, true);
    // Only the payload after the vector is padded, always by 1 to 16 bytes: with CBC and 36 bytes
    // of data the payload is 20, 20 % 16 is 4, so twelve bytes of 0x0C are added; a 32-byte
    // payload gets a whole block of 0x10. Stream modes are padded the same way when PKCS7 is
    // chosen.
    const qsizetype payloadStart = fAType == TAESType::atECB ? 0 : kBlockSize;
    if (data.size() < payloadStart) return run(data, true);  // raises: no room for the vector
    const qsizetype payload = data.size() - payloadStart;
    const int count = kBlockSize - static_cast<int>(payload % kBlockSize);
    return run(data + QByteArray(count, static_cast<char>(count)), true);
}

QByteArray TAESEncryption::run(const QByteArray& data, bool encrypting) const {
    const int need = keyBytes(fKeyLength);
    // The key must have exactly the byte count of the chosen length, so a 30-character key with
    // kl256 is refused here before OpenSSL sees it.
    if (fKey.size() != need) throw TAESError(QStringLiteral("Keylength incorrect, must be %1").arg(need));

    QByteArray vector;
    QByteArray payload = data;
    if (fAType != TAESType::atECB) {
        if (data.size() < kBlockSize)
            throw TAESError(
                QStringLiteral("Data too short: the first %1 bytes are the vector").arg(kBlockSize));
        vector = data.left(kBlockSize);
        payload = data.mid(kBlockSize);
    }
    // Block modes without padding take whole blocks only; the stream modes take any length.
    if ((fAType == TAESType::atECB || fAType == TAESType::atCBC) && payload.size() % kBlockSize != 0)
        throw TAESError(
            QStringLiteral("Data length %1 is not a multiple of %2").arg(payload.size()).arg(kBlockSize));

    std::unique_ptr<EVP_CIPHER_CTX, TContextDeleter> context(EVP_CIPHER_CTX_new());
    if (!context) openSslFailed();
    const auto* key = reinterpret_cast<const unsigned char*>(fKey.constData());
    // ECB takes no vector, so OpenSSL gets nullptr for it.
    const auto* iv = vector.isEmpty() ? nullptr : reinterpret_cast<const unsigned char*>(vector.constData());
    // The cipher is looked up on each call, so a change of mode or key length between calls takes
    // effect at once.
    if (EVP_CipherInit_ex(context.get(), cipherFor(fAType, fKeyLength), nullptr, key, iv,
                          encrypting ? 1 : 0) != 1)
        openSslFailed();
    // Padding is ours: the pad rule differs from OpenSSL's.
    EVP_CIPHER_CTX_set_padding(context.get(), 0);

    // One block beyond the payload is the room OpenSSL may write past the input length.
    QByteArray out(payload.size() + kBlockSize, Qt::Uninitialized);
    auto* outBytes = reinterpret_cast<unsigned char*>(out.data());
    int written = 0;
    int finalWritten = 0;
    if (EVP_CipherUpdate(context.get(), outBytes, &written,
                         reinterpret_cast<const unsigned char*>(payload.constData()),
                         static_cast<int>(payload.size())) != 1)
        openSslFailed();
    if (EVP_CipherFinal_ex(context.get(), outBytes + written, &finalWritten) != 1) openSslFailed();
    // Cut to what OpenSSL really wrote across both calls.
    out.truncate(written + finalWritten);
    // Encrypting keeps the vector in front so the result can be decrypted as it is; decrypting
    // returns the payload only.
    return encrypting ? vector + out : out;
}
