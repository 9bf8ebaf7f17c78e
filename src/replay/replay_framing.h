#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

struct TRecordingEvent;

// How a byte stream is cut into messages.
enum class TFraming { Mllp, LinesCrLf, LinesCr, LinesLf, Http, PerRead };

class TReplayFraming {
public:
    // The names a panel lists, in the enum's order.
    static QStringList names();
    // PerRead for a name it does not know.
    static TFraming fromName(const QString& aName);
    static QString name(TFraming aFraming);
    // The framing the reads of a recording show: MLLP when the first read starts with VT,
    // HTTP when it is a request or status line ending its header, lines when every read of
    // that side ends with the same line end, else one read per message.
    static TFraming detect(const QList<TRecordingEvent>& aEvents);
};

// Cuts the reads of one connection into whole messages. What waits for the rest of its
// message is bounded: past aMaxPending bytes it goes out as a message of its own.
class TFrameSplitter {
public:
    explicit TFrameSplitter(TFraming aFraming, qsizetype aMaxPending = 4 * 1024 * 1024);

    // The messages this read completes, each with its own end (line end, FS CR, body).
    // In MLLP a message starts at VT: what comes between frames is dropped.
    QList<QByteArray> add(const QByteArray& aRead);
    // What the last add() dropped.
    const QByteArray& dropped() const { return fDropped; }
    // What has come of a message that is not whole yet; taking it empties the splitter.
    const QByteArray& pending() const { return fPending; }
    QByteArray takePending();

private:
    // Where the message at the front of fPending ends (one past it), or -1.
    qsizetype messageEnd() const;
    // MLLP: drops what comes before the frame's VT, so a stray line end after a
    // peer's FS CR LF does not begin the next message.
    void dropBeforeFrame();

    TFraming fFraming;
    qsizetype fMaxPending;
    QByteArray fPending;
    QByteArray fDropped;
};
