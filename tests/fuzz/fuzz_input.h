#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "platform/win1252.h"

// The fuzzer's bytes as the program receives them.
class TFuzzInput {
public:
    TFuzzInput(const uint8_t* data, size_t size)
        : fBytes(QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))) {
    }

    const QByteArray& bytes() const { return fBytes; }
    // As a TCP server connection reads them: 0x80-0xFF as U+FFFD.
    QString sevenBit() const {
        QString text;
        text.reserve(fBytes.size());
        for (const char byte : fBytes)
            text += static_cast<quint8>(byte) < 0x80 ? QChar(byte) : QChar::ReplacementCharacter;
        return text;
    }
    // As a file or a socket port reads them.
    QString win1252() const { return TWin1252::decode(fBytes); }
    // Written to a file of this process named after aName, for readers that take a path;
    // empty when it cannot be written.
    QString file(const QString& aName) const {
        const QString path = QDir::temp().filePath(
            QStringLiteral("tessaly_fuzz_%1_%2").arg(QCoreApplication::applicationPid()).arg(aName));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(fBytes) != fBytes.size())
            return {};
        return path;
    }

private:
    QByteArray fBytes;
};

// A broken invariant is a finding: abort, so libFuzzer keeps the input.
inline void fuzzCheck(bool holds) {
    if (!holds) std::abort();
}
