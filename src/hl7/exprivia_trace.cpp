/*
 * Steps through an Exprivia log one frame at a time. nextFrame looks for the next "RX:" starting
 * past the last returned FS, skips the marker and one more character, and cuts the frame up to the
 * next FS. That FS comes from fsFrom's cached search. pieces and status then turn a frame into
 * output lines and progress text.
 */
#include "hl7/exprivia_trace.h"

#include <algorithm>

namespace {

const QString kMarker = QStringLiteral("RX:");
constexpr QChar kFS(0x1c);
constexpr QChar kCR(0x0d);

}  // namespace

QString TExpriviaTrace::nextFrame() {
    // Example: in "xRX: AB<FS>" the marker is at 1, so the frame starts at 5 and the FS is at 7.
    // "AB<FS>" is returned, and the next search begins at 8.
    const qsizetype at = fText.indexOf(kMarker, std::max(fPos, fSearch));
    if (at < 0) {
        // Resetting every position makes isEmpty true and lets a later call find nothing quickly.
        fText.clear();
        fPos = fSearch = fFsSearched = 0;
        fFs = -1;
        return {};
    }
    fPos = std::min(at + kMarker.size() + 1, fText.size());
    fSearch = fPos;
    const qsizetype end = fsFrom(fPos);
    // fSearch stays at fPos, so the next call looks for a marker right after this one.
    if (end < 0) return {};
    fSearch = end + 1;
    return fText.mid(fPos, end - fPos + 1);
}

qsizetype TExpriviaTrace::fsFrom(qsizetype aFrom) {
    if (fFs >= aFrom) return fFs;
    // Nothing before fFsSearched holds an FS past the last one found.
    const qsizetype start = std::max(aFrom, fFsSearched);
    fFs = fText.indexOf(kFS, start);
    fFsSearched = fFs < 0 ? fText.size() : fFs + 1;
    return fFs;
}

QList<TExpriviaTrace::TPiece> TExpriviaTrace::pieces(const QString& frame) {
    QList<TPiece> result;
    qsizetype start = 0;
    while (start < frame.size()) {
        const qsizetype cr = frame.indexOf(kCR, start);
        const qsizetype end = cr < 0 ? frame.size() : cr;
        // The head is cut from the frame, not from the piece, so a piece shorter than 10
        // characters shows the CR and the start of the next piece.
        result.append({frame.mid(start, end - start), frame.mid(start, 10)});
        start = end + 1;
    }
    return result;
}

QString TExpriviaTrace::status(const QTime& time, const QString& head) {
    return time.toString(QStringLiteral("hh:mm:ss")) + QLatin1Char('-') + head;
}
