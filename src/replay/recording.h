#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <atomic>
#include <cstdio>
#include <mutex>

class QIODevice;

// The end of a relayed connection a read came from: the one that connected, or the one connected to.
enum class TRecordingSide { Client, Server };

// One read of a relayed connection: the capture's fields, plus its connection and side.
struct TRecordingEvent {
    qint64 sequence = 0;
    QDateTime time{};
    QString panel{};
    int connection = 0;
    TRecordingSide side = TRecordingSide::Client;
    QString peerAddress{};
    quint16 peerPort = 0;
    QByteArray bytes{};

    static QString sideName(TRecordingSide aSide);
    // One JSON line with its line break: the capture's form without its "text" (the bytes
    // say it all, in a third of the room), plus "connection" and "side".
    QByteArray toJsonLine() const;
};

// A recording as read from its file: every event, in the order written.
class TRecording {
public:
    // What a recording read may hold in memory at most: its bytes, and kReadCost for each read.
    // A recording that passes it is refused as it is read, never read whole.
    static constexpr qint64 kDefaultMaxBytes = 128 * 1024 * 1024;
    static constexpr qint64 kReadCost = 256;
    static void setMaxBytes(qint64 aBytes);
    static qint64 maxBytes();

    // Throws TIOError when the file cannot be read, TError "line N: REASON" when a
    // line is not a recorded event or the recording passes aMaxBytes.
    static TRecording read(const QString& aPath, qint64 aMaxBytes = maxBytes());
    // The same from any device, read a line at a time.
    static TRecording read(QIODevice& aInput, qint64 aMaxBytes = maxBytes());

    QList<TRecordingEvent> events;

    // The connection numbers, in the order their first event came.
    QList<int> connections() const;
    // The events of one connection, in order.
    QList<TRecordingEvent> conversation(int aConnection) const;
    // Every connection's events, in the order of connections(): one pass, where a
    // conversation() for each connection would pass over the whole recording each time.
    QList<QList<TRecordingEvent>> conversations() const;

private:
    static std::atomic<qint64> sMaxBytes;
};

// Appends events to a recording file, each line whole and on disk when add()
// returns, so a recording cut short by a crash keeps every event before it.
class TRecordingWriter {
public:
    // Creates or empties the file. Throws TIOError naming it when it cannot.
    explicit TRecordingWriter(const QString& aPath);
    ~TRecordingWriter();
    TRecordingWriter(const TRecordingWriter&) = delete;
    TRecordingWriter& operator=(const TRecordingWriter&) = delete;

    // Any thread: numbers the event and writes it.
    void add(TRecordingEvent aEvent);

private:
    std::mutex fLock;
    std::FILE* fFile = nullptr;
    qint64 fSequence = 0;
};
