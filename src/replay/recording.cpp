/*
 * Reads and writes recordings as one compact JSON object per line. TRecordingWriter numbers each
 * event under its lock, writes its line and flushes it before add returns. TRecording::read takes
 * a recording back a line at a time through readLine and parseLine. It fails on the first bad line
 * with that line's number, and refuses a recording whose bytes plus kReadCost per event pass the
 * bound. connections, conversation and conversations then group the events by connection number,
 * in first-seen order.
 */
#include "replay/recording.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "platform/errors.h"

namespace {

[[noreturn]] void bad(qint64 aLine, const QString& aReason) {
    throw TError(QStringLiteral("line %1: %2").arg(aLine).arg(aReason));
}

TRecordingEvent parseLine(const QByteArray& aLine, qint64 aNumber) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(aLine, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        bad(aNumber, QStringLiteral("not JSON"));
    const QJsonObject json = document.object();
    for (const char* field : {"connection", "side", "time", "bytes"})
        if (!json.contains(QLatin1String(field)))
            bad(aNumber, QStringLiteral("missing field \"%1\"").arg(field));

    TRecordingEvent event;
    // The connection must be a JSON number equal to its int and not negative: 3 passes, while 3.5
    // and -1 fail.
    const QJsonValue connection = json.value("connection");
    if (!connection.isDouble() || connection.toDouble() != double(connection.toInt()) ||
        connection.toInt() < 0)
        bad(aNumber, QStringLiteral("\"connection\" is not a whole number"));
    event.connection = connection.toInt();
    const QString side = json.value("side").toString();
    if (side == QLatin1String("client"))
        event.side = TRecordingSide::Client;
    else if (side == QLatin1String("server"))
        event.side = TRecordingSide::Server;
    else
        bad(aNumber, QStringLiteral("\"side\" is neither \"client\" nor \"server\""));
    event.time = QDateTime::fromString(json.value("time").toString(), Qt::ISODateWithMs);
    if (!event.time.isValid()) bad(aNumber, QStringLiteral("\"time\" is not a time"));
    // The string check comes after decoding because a non-string reads as empty text, which
    // decodes to no bytes without error. Strict decoding rejects foreign characters, and a length
    // such as 5, where 5 % 4 == 1, is refused.
    const QByteArray base64 = json.value("bytes").toString().toLatin1();
    const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    // Unpadded, a last character alone holds six bits and no whole byte: Qt drops it without a word.
    if (!json.value("bytes").isString() || !decoded || base64.size() % 4 == 1)
        bad(aNumber, QStringLiteral("\"bytes\" is not Base64"));
    event.bytes = *decoded;
    // These fields are optional: absent ones read as 0 or empty. The "direction" that toJsonLine
    // writes is not read back.
    event.sequence = qint64(json.value("sequence").toDouble());
    event.panel = json.value("panel").toString();
    event.peerAddress = json.value("peerAddress").toString();
    event.peerPort = quint16(json.value("peerPort").toInt());
    // A capture's "text" is left out: the bytes say it all.
    return event;
}

// The next line, at most aMost - 1 bytes of it, as QIODevice::readLine(aMost) reads. In pieces:
// Qt makes room for all aMost at each call, 64 MiB for every short line of a recording.
QByteArray readLine(QIODevice& aInput, qint64 aMost) {
    QByteArray line;
    // QIODevice::readLine(n) returns at most n - 1 bytes, so the loop stops once fewer than 2
    // bytes of room are left. With aMost 10, the first piece may take 9 bytes and end the loop, so
    // the result is never more than aMost - 1 bytes.
    while (aMost - line.size() >= 2 && !line.endsWith('\n')) {
        const QByteArray piece = aInput.readLine(std::min<qint64>(aMost - line.size(), 64 * 1024));
        if (piece.isEmpty()) break;
        line += piece;
    }
    return line;
}

}  // namespace

std::atomic<qint64> TRecording::sMaxBytes{kDefaultMaxBytes};

// Clamped to at least 1 byte. The value is atomic, so any thread may set it while another reads
// it.
void TRecording::setMaxBytes(qint64 aBytes) {
    sMaxBytes = std::max<qint64>(1, aBytes);
}

qint64 TRecording::maxBytes() {
    return sMaxBytes;
}

QString TRecordingEvent::sideName(TRecordingSide aSide) {
    return aSide == TRecordingSide::Client ? QStringLiteral("client") : QStringLiteral("server");
}

QByteArray TRecordingEvent::toJsonLine() const {
    // "direction" is RX for the client side and TX for the server side. parseLine ignores it and
    // reads "side" instead.
    const QJsonObject json{{"sequence", sequence},
                           {"time", TClock::withOffset(time)},
                           {"panel", panel},
                           {"direction", side == TRecordingSide::Client ? "RX" : "TX"},
                           {"peerAddress", peerAddress},
                           {"peerPort", peerPort},
                           {"bytes", QString::fromLatin1(bytes.toBase64())},
                           {"connection", connection},
                           {"side", sideName(side)}};
    // The compact form keeps the event on one line, and the newline ends it for readLine.
    return QJsonDocument(json).toJson(QJsonDocument::Compact) + '\n';
}

TRecording TRecording::read(const QString& aPath, qint64 aMaxBytes) {
    QFile file(aPath);
    if (!file.open(QIODevice::ReadOnly))
        // The full path: a relative name alone does not say which folder was looked in.
        throw TIOError(
            QStringLiteral("cannot read recording %1: %2")
                .arg(QDir::toNativeSeparators(QFileInfo(aPath).absoluteFilePath()), file.errorString()));
    return read(file, aMaxBytes);
}

TRecording TRecording::read(QIODevice& aInput, qint64 aMaxBytes) {
    // Base64 takes four characters for three bytes; the other fields (and the text of a capture
    // read as a recording, escaped) fit in the slack.
    constexpr qint64 kLineSlack = 512 * 1024;
    TRecording recording;
    qint64 total = 0;
    qint64 number = 0;
    for (;;) {
        ++number;
        // Never a line longer than what the bound has room for, plus one byte to tell.
        const qint64 most = (aMaxBytes - total) / 3 * 4 + kLineSlack + 2;
        const QByteArray line = readLine(aInput, most);
        // A pipe is at its end before its first read too: only a read that brings nothing tells.
        if (line.isEmpty()) {
            const auto* file = qobject_cast<const QFileDevice*>(&aInput);
            // Reading ends only when the device is at its end and, for a file, no error is
            // pending. Otherwise the failed read becomes an error on that line.
            if (aInput.atEnd() && (!file || file->error() == QFileDevice::NoError)) break;
            bad(number, aInput.errorString());
        }
        const auto passes = [&] {
            bad(number, QStringLiteral("the recording passes its bound of %1 bytes").arg(aMaxBytes));
        };
        if (line.size() >= most - 1 && !line.endsWith('\n')) passes();
        const QByteArray trimmed = line.trimmed();
        // Blank lines are skipped but still counted, so the line numbers in errors match the file.
        if (trimmed.isEmpty()) continue;
        recording.events << parseLine(trimmed, number);
        // Each event costs its bytes plus kReadCost, so 1000 bytes add 1256 to total. The check
        // comes after the event has been kept.
        total += recording.events.back().bytes.size() + kReadCost;
        if (total > aMaxBytes) passes();
    }
    return recording;
}

QList<int> TRecording::connections() const {
    QList<int> numbers;
    // The set answers "seen before?" while the list keeps first-appearance order: connections 2,
    // 5, 2, 1 give 2, 5, 1.
    QSet<int> seen;
    for (const TRecordingEvent& event : events)
        if (!seen.contains(event.connection)) {
            seen.insert(event.connection);
            numbers << event.connection;
        }
    return numbers;
}

QList<TRecordingEvent> TRecording::conversation(int aConnection) const {
    QList<TRecordingEvent> mine;
    for (const TRecordingEvent& event : events)
        if (event.connection == aConnection) mine << event;
    return mine;
}

QList<QList<TRecordingEvent>> TRecording::conversations() const {
    QList<QList<TRecordingEvent>> all;
    // indexOf maps a connection number to the place of its list in all. Each event is therefore
    // appended without a search, and the lists come out in the same order as connections() gives.
    QHash<int, qsizetype> indexOf;
    for (const TRecordingEvent& event : events) {
        const auto found = indexOf.constFind(event.connection);
        if (found != indexOf.cend()) {
            all[*found] << event;
        } else {
            indexOf.insert(event.connection, all.size());
            all << QList<TRecordingEvent>{event};
        }
    }
    return all;
}

TRecordingWriter::TRecordingWriter(const QString& aPath) {
    // "wb" creates or empties the file. On failure, the message carries strerror of the errno left
    // by fopen.
    fFile = std::fopen(QFile::encodeName(aPath).constData(), "wb");
    if (!fFile)
        throw TIOError(QStringLiteral("cannot write recording %1: %2")
                           .arg(aPath, QString::fromLocal8Bit(std::strerror(errno))));
}

TRecordingWriter::~TRecordingWriter() {
    if (fFile) std::fclose(fFile);
}

void TRecordingWriter::add(TRecordingEvent aEvent) {
    // The number is taken and the line written under one lock, so sequence numbers rise line by
    // line in the file even when several connections add at once. The flush puts each line out
    // before add returns.
    std::lock_guard lock(fLock);
    aEvent.sequence = ++fSequence;
    const QByteArray line = aEvent.toJsonLine();
    std::fwrite(line.constData(), 1, size_t(line.size()), fFile);
    std::fflush(fFile);
}
