#pragma once

#include <QByteArray>
#include <QString>

#include "platform/errors.h"

// Raised for a wrong key length, a bad pad or data the mode cannot take.
class TAESError : public TError {
public:
    using TError::TError;
};

// AES on OpenSSL. With the modes that use a vector (CBC, CTR, OFB) the first 16
// bytes of the data are the vector and the rest is the payload; the result of
// encrypting keeps the vector in front, so decrypt(encrypt(x)) gives back x
// without its vector. The key is text, one byte per character (Windows-1252).
class TAESEncryption {
public:
    enum class TAESType { atECB, atCBC, atOFB, atCTR };
    enum class TKeyLength { kl128, kl192, kl256 };
    enum class TPaddingMode { pmNone, pmPKCS7 };

    static constexpr int kBlockSize = 16;

    TAESEncryption() = default;
    ~TAESEncryption();
    TAESEncryption(const TAESEncryption&) = delete;
    TAESEncryption& operator=(const TAESEncryption&) = delete;

    void setAType(TAESType type) { fAType = type; }
    TAESType aType() const { return fAType; }
    void setKeyLength(TKeyLength length) { fKeyLength = length; }
    TKeyLength keyLength() const { return fKeyLength; }
    void setPaddingMode(TPaddingMode mode) { fPaddingMode = mode; }
    TPaddingMode paddingMode() const { return fPaddingMode; }
    // Whether decryptText reads the plaintext as UTF-8 rather than byte by byte.
    void setUnicode(bool on) { fUnicode = on; }
    bool unicode() const { return fUnicode; }
    void setKey(const QString& key);

    // Key bytes the key length needs: 16, 24 or 32.
    static int keyBytes(TKeyLength length);

    QByteArray decrypt(const QByteArray& data) const;
    // The plaintext as UTF-8 or, without Unicode, one Windows-1252 character per byte.
    QString decryptText(const QByteArray& data) const;
    QByteArray encrypt(const QByteArray& data) const;

private:
    QByteArray run(const QByteArray& data, bool encrypting) const;

    TAESType fAType = TAESType::atCBC;
    TKeyLength fKeyLength = TKeyLength::kl256;
    TPaddingMode fPaddingMode = TPaddingMode::pmNone;
    bool fUnicode = false;
    QByteArray fKey;
};
