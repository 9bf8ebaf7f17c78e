#pragma once

#include <QList>
#include <QString>
#include <QTime>

// The not yet replayed rest of an Exprivia interface log, taken a frame at a time.
// A frame starts one character after an "RX:" marker and runs up to and including
// the next FS; everything between frames is skipped by looking for the next marker.
class TExpriviaTrace {
public:
    TExpriviaTrace() = default;
    explicit TExpriviaTrace(QString log) : fText(std::move(log)) {}

    bool isEmpty() const { return fPos >= fText.size(); }

    // Drops everything up to one character past the next marker and returns the frame
    // that starts there. Its text stays until the next call, which looks for the next
    // marker after the frame's FS, so a marker inside a message never starts a frame.
    // Empty when no FS follows. Without a further marker the rest is dropped.
    QString nextFrame();

    struct TPiece {
        QString text;
        // The first 10 characters of the frame from this piece on, for the progress text.
        QString head;
    };
    // The frame cut at every CR, the CRs dropped: what goes out one write (or one line) each.
    static QList<TPiece> pieces(const QString& frame);
    // The progress text: the time as "hh:nn:ss", "-", and a piece's head.
    static QString status(const QTime& time, const QString& head);

private:
    // The first FS at or after aFrom; -1 when none. Each character is looked at
    // once over the whole replay, however many markers lack their FS.
    qsizetype fsFrom(qsizetype aFrom);

    // Kept whole with a read position, so a large log is not copied once per message.
    QString fText;
    qsizetype fPos = 0;
    // Where the next marker is looked for: past the FS of the frame last returned.
    qsizetype fSearch = 0;
    // The last FS found, and how far the text was searched for it.
    qsizetype fFs = -1;
    qsizetype fFsSearched = 0;
};
