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
    // that starts there; its text stays, so the frame's own text is searched next time.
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
    // Kept whole with a read position, so a large log is not copied once per message.
    QString fText;
    qsizetype fPos = 0;
};
